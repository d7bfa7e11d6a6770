// Random records of every type, written in the object form and in the array
// form, read back equal.
#include <gtest/gtest.h>

#include <string>

#include "record_gen.hpp"

namespace {

TEST(UcRecordProperty, WrittenRecordsReadBackEqual) {
  uct::Gen gen(20261212);
  uct::for_each_record([&]<class R>(std::type_identity<R>) {
    for (int i = 0; i < 300; ++i) {
      R record = gen.make<R>();
      std::string object;
      ASSERT_TRUE(qb::uc::encode_json(object, record));
      auto read = qb::uc::decode_json<R>(object);
      ASSERT_TRUE(read.has_value()) << object << "\n" << read.error().text();
      EXPECT_TRUE(*read == record) << object;

      std::string mixed;
      uct::write_mixed(mixed, record, gen);
      auto again = qb::uc::decode_json<R>(mixed);
      ASSERT_TRUE(again.has_value()) << mixed << "\n" << again.error().text();
      EXPECT_TRUE(*again == record) << mixed;
    }
  });
}

}  // namespace
