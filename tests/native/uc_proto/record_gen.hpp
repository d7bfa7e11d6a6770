// Random records driven by their field tables, and a writer of the array
// form (the product writes the object form only), for the property and fuzz
// tests of the record readers.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/json/record_reader.hpp"
#include "uc-proto/json.hpp"
#include "uc-proto/records.hpp"

namespace uct {

namespace rec = qb::rec;

// Every record type of the layer.
using AllRecords =
    std::tuple<qb::uc::Catalog, qb::uc::Schema, qb::uc::Volume, qb::uc::ExternalLocation,
               qb::uc::RegisteredModel, qb::uc::ModelVersion, qb::uc::Secret, qb::uc::Column,
               qb::uc::TableDependency, qb::uc::FunctionDependency, qb::uc::Dependency,
               qb::uc::DependencyList, qb::uc::Table, qb::uc::FunctionParameterInfo,
               qb::uc::FunctionParameterInfos, qb::uc::Function, qb::uc::FunctionArg,
               qb::uc::FunctionRef, qb::uc::MatchColumn, qb::uc::PolicyInfo, qb::uc::Value,
               qb::uc::TagPolicy, qb::uc::EntityTagAssignment, qb::uc::DataObject,
               qb::uc::Share, qb::uc::PrivilegeAssignment, qb::uc::RecipientToken,
               qb::uc::Recipient, qb::uc::Provider, qb::uc::Connection, qb::uc::Agent,
               qb::uc::AgentSkill, qb::uc::AzureServicePrincipal, qb::uc::AzureManagedIdentity,
               qb::uc::AzureStorageKey, qb::uc::AwsIamRoleConfig,
               qb::uc::DatabricksGcpServiceAccount, qb::uc::Credential,
               qb::uc::AzureUserDelegationSas, qb::uc::AzureAad, qb::uc::AwsTemporaryCredentials,
               qb::uc::GcpOauthToken, qb::uc::R2TemporaryCredentials,
               qb::uc::TemporaryCredential>;

template <class F>
void for_each_record(F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (f(std::type_identity<std::tuple_element_t<I, AllRecords>>{}), ...);
  }(std::make_index_sequence<std::tuple_size_v<AllRecords>>{});
}

template <class E>
struct EnumOf;
template <class E>
struct EnumOf<rec::OpenEnum<E>> {
  using type = E;
};

class Gen {
 public:
  explicit Gen(std::uint64_t seed) : rng_(seed) {}

  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }
  bool coin() { return below(2) == 0; }

  template <class T>
  void fill(T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
      static constexpr const char* kPieces[] = {"a",  "Zz", "\xc3\xa9", "\"", "\\", "\n", "\x01",
                                                "/",  " ",  "\xf0\x9f\x98\x80", "\xe2\x80\xa8",
                                                "{[", "0"};
      v.clear();
      for (std::size_t n = below(5); n > 0; --n) v += kPieces[below(std::size(kPieces))];
    } else if constexpr (std::is_same_v<T, bool>) {
      v = coin();
    } else if constexpr (std::is_integral_v<T>) {
      v = coin() ? static_cast<T>(below(100)) - 50
                 : std::uniform_int_distribution<T>(std::numeric_limits<T>::min(),
                                                    std::numeric_limits<T>::max())(rng_);
    } else if constexpr (rec::is_open_enum_v<T>) {
      auto members = rec::enum_members<typename EnumOf<T>::type>();
      v.value = below(4) == 0 ? std::uniform_int_distribution<std::int32_t>()(rng_)
                              : members[below(members.size())].number;
    } else if constexpr (rec::is_optional_v<T>) {
      if (coin()) {
        v.reset();
      } else {
        fill(v.emplace());
      }
    } else if constexpr (rec::is_vector_v<T>) {
      v.clear();
      for (std::size_t n = depth_ < 3 ? below(4) : 0; n > 0; --n) fill(v.emplace_back());
    } else if constexpr (rec::is_map_v<T>) {
      v.clear();
      for (std::size_t n = below(3); n > 0; --n) fill(v[std::to_string(below(5))]);
    } else if constexpr (rec::is_box_v<T>) {
      fill(*v);
    } else if constexpr (rec::Record<T>) {
      ++depth_;
      rec::for_each_field<T>([&](const auto& d) { fill_field(d, v); });
      --depth_;
    } else {
      static_assert(sizeof(T) == 0, "no generator for this member type");
    }
  }

  template <class R>
  R make() {
    R r{};
    fill(r);
    return r;
  }

 private:
  template <class D, class R>
  void fill_field(const D& d, R& r) {
    auto& value = d.get(r);
    if constexpr (rec::is_oneof_v<D>) {
      using V = std::remove_cvref_t<decltype(value)>;
      std::size_t pick = below(std::variant_size_v<V>);
      [&]<std::size_t... A>(std::index_sequence<A...>) {
        value = V{};
        ((pick == A + 1 ? (void)fill(value.template emplace<A + 1>()) : void()), ...);
      }(std::make_index_sequence<std::variant_size_v<V> - 1>{});
    } else {
      fill(value);
    }
  }

  std::mt19937_64 rng_;
  int depth_ = 0;
};

template <class T>
constexpr bool has_array_form() {
  if constexpr (rec::Record<T>) {
    return qb::json::detail::Layout<T>::array_form;
  } else {
    return false;
  }
}

// Writes `v` with records in their array form where they have one (and the
// coin says so), every element present, absent optionals as null.
template <class T>
void write_mixed(std::string& out, const T& v, Gen& gen) {
  if constexpr (rec::is_optional_v<T>) {
    if (!v) {
      out += "null";
    } else {
      write_mixed(out, *v, gen);
    }
  } else if constexpr (rec::is_box_v<T>) {
    write_mixed(out, *v, gen);
  } else if constexpr (rec::is_vector_v<T>) {
    out += "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += ",";
      write_mixed(out, v[i], gen);
    }
    out += "]";
  } else if constexpr (has_array_form<T>()) {
    if (gen.coin()) {
      (void)qb::uc::encode_json(out, v);
      return;
    }
    out += "[";
    bool first = true;
    rec::for_each_field<T>([&](const auto& d) {
      if (!first) out += ",";
      first = false;
      write_mixed(out, d.get(v), gen);
    });
    out += "]";
  } else {
    (void)qb::uc::encode_json(out, v);
  }
}

}  // namespace uct
