// Statements composed from templates in which each "%s" or "%d" takes the next fill.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace verdance {

// Every fill is placed as given: texts that go between quotes are passed already quoted and
// escaped, integers already in decimal. A template whose placeholders do not match the fills in
// number is a programming error (std::logic_error).
std::string FillTemplate(std::string_view tmpl, std::initializer_list<std::string_view> fills);

// A number in the default format of an output stream (six significant digits), as the messages
// and trace lines show it.
std::string StreamText(double value);

}  // namespace verdance
