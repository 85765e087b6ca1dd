// What a failed insert leaves in its table: the engine's handling of a failed statement and the
// row the server refused.
#include "failed_inserts.h"

#include <cctype>

#include "field_readers.h"

namespace quav {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Takes `word` (compared without regard to case) and the blanks after it from the front of `text`.
bool take_word(std::string_view& text, std::string_view word) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  if (text.size() <= word.size() || !is_blank(text[word.size()])) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  }
  text.remove_prefix(word.size());
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return true;
}

// An engine name as the server gives it, before it goes into a statement.
bool is_engine_name(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

}  // namespace

bool is_mariadb_version(std::string_view server_version) {
  return server_version.find("MariaDB") != std::string_view::npos;
}

std::string insert_table(std::string_view head) {
  if (!take_word(head, "insert") || !take_word(head, "into")) return "";
  std::size_t end = 0;
  while (end < head.size()) {
    const char c = head[end];
    if (c == '`') {
      // A quoted part runs to the next single back-quote; a doubled one stands for one.
      for (++end; end < head.size(); ++end) {
        if (head[end] != '`') continue;
        if (end + 1 < head.size() && head[end + 1] == '`') {
          ++end;
          continue;
        }
        break;
      }
      if (end == head.size()) return "";
      ++end;
    } else if (is_blank(c) || c == '(') {
      break;
    } else {
      ++end;
    }
  }
  return std::string(head.substr(0, end));
}

std::optional<bool> keeps_rows_of_failed_statement(const FirstRow& first_row,
                                                   const std::string& table) {
  if (table.empty()) return std::nullopt;
  try {
    // The statement names the table as the insert does, a temporary table included.
    const auto created = first_row("show create table " + table);
    if (created.size() < 2 || !created[1]) return std::nullopt;
    const std::string& text = *created[1];
    constexpr std::string_view kEngine = ") ENGINE=";
    const auto at = text.rfind(kEngine);
    if (at == std::string::npos) return std::nullopt;  // a view
    const auto start = at + kEngine.size();
    const std::string engine = text.substr(start, text.find_first_of(" \n", start) - start);
    if (!is_engine_name(engine)) return std::nullopt;
    const auto transactions = first_row(
        "select TRANSACTIONS from information_schema.ENGINES where ENGINE = '" + engine + "'");
    if (transactions.empty() || !transactions[0]) return std::nullopt;
    return *transactions[0] != "YES";
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::size_t> refused_row(const FirstRow& first_row, unsigned int errnum) {
  try {
    // The conditions of the failed statement stay until the next statement that is not a
    // diagnostic one or a select of variables; the refusal comes after the notes of earlier rows.
    first_row("get diagnostics @quav_conditions = NUMBER");
    const auto count = first_row("select @quav_conditions");
    const auto n = count.empty() || !count[0] ? std::nullopt : parse_integer(*count[0]);
    for (long long i = 1; n && i <= *n; ++i) {
      first_row("get diagnostics condition " + std::to_string(i) +
                " @quav_errno = MYSQL_ERRNO, @quav_row = ROW_NUMBER");
      const auto condition = first_row("select @quav_errno, @quav_row");
      if (condition.size() < 2 || !condition[0] || !condition[1]) return std::nullopt;
      const auto number = parse_integer(*condition[0]);
      if (!number || *number != static_cast<long long>(errnum)) continue;
      const auto row = parse_integer(*condition[1]);
      if (!row || *row < 1) return std::nullopt;
      return static_cast<std::size_t>(*row);
    }
  } catch (const std::exception&) {
    // A server whose diagnostics have no row numbers.
  }
  return std::nullopt;
}

std::string describe_rows(const std::string& first_row_statement, std::size_t rows) {
  if (rows == 1) return first_row_statement;
  return first_row_statement + " ... (" + std::to_string(rows) + " rows)";
}

}  // namespace quav
