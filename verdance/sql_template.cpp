// Statements composed from templates in which each "%s" or "%d" takes the next fill.
#include "sql_template.h"

#include <sstream>
#include <stdexcept>

namespace verdance {

std::string FillTemplate(std::string_view tmpl, std::initializer_list<std::string_view> fills) {
  std::string out;
  out.reserve(tmpl.size() + 64);
  auto fill = fills.begin();
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    // A '%' not followed by 's' or 'd' is copied as text, and so is a final '%'. Example: "%%s"
    // gives "%" then the fill, because the first '%' sees another '%' after it.
    if (tmpl[i] == '%' && i + 1 < tmpl.size() && (tmpl[i + 1] == 's' || tmpl[i + 1] == 'd')) {
      if (fill == fills.end()) throw std::logic_error("too few fills for: " + std::string(tmpl));
      out += *fill++;
      // Skips the placeholder's letter. A fill's own text goes straight into the output and is
      // never scanned for placeholders.
      ++i;
    } else {
      out += tmpl[i];
    }
  }
  // Surplus fills are found only after the whole template is scanned.
  if (fill != fills.end()) throw std::logic_error("too many fills for: " + std::string(tmpl));
  return out;
}

std::string StreamText(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace verdance
