// application/x-www-form-urlencoded serialization of the URL Standard, for
// the query pairs of requests: ASCII letters and digits and "*", "-", ".",
// "_" stay as they are, a space becomes "+", every other byte becomes "%"
// and two upper-case hexadecimal digits. Pairs are "key=value" joined by "&".
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace qb::text {

using FormPair = std::pair<std::string_view, std::string_view>;

void append_form_component(std::string& out, std::string_view bytes);

// Appends "key=value", after an "&" when `out` is not empty.
void append_form_pair(std::string& out, std::string_view key, std::string_view value);

std::string form_encode(std::span<const FormPair> pairs);
std::string form_encode(std::initializer_list<FormPair> pairs);

}  // namespace qb::text
