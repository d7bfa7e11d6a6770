#include <gtest/gtest.h>
#include "uc-client/client.hpp"
TEST(Smoke, Builds) {}
