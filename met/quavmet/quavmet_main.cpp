// Quavmet: turns a Halvic-format hourly met file and a sunrise table into the hourly CSV met file.
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "fixed_writer.h"
#include "hourly_csv.h"
#include "met_hour_record.h"
#include "precip_spells.h"
#include "sunrise_record.h"
#include "text_input.h"

namespace {

const char* const kPrecipFile = "precip.txt";

[[noreturn]] void fail(const std::string& message) {
  std::cout.flush();
  std::cerr << "Quavmet: " << message << '\n';
  std::exit(1);
}

void warn(const std::string& message) {
  std::cout.flush();
  std::cerr << "Quavmet: warning: " << message << '\n';
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

std::string where(const std::string& file, size_t line) {
  return quoted(file) + ", line " + std::to_string(line);
}

std::string askFileName(const char* prompt, const char* what) {
  std::cout << prompt << '\n';
  const auto answer = met::readLine(std::cin);
  if (!answer) fail(std::string("the input ended before the ") + what + " name was given");
  const std::string name = met::trimTrailing(*answer);
  if (name.empty()) fail(std::string("no ") + what + " name was given");
  return name;
}

std::ifstream openForReading(const std::string& name, const char* what) {
  std::error_code error;
  if (std::filesystem::is_directory(name, error)) fail(std::string("the ") + what + " " + quoted(name) + " is a directory");
  std::ifstream in(name);
  if (!in) fail(std::string("cannot open the ") + what + " " + quoted(name) + ": " + std::strerror(errno));
  return in;
}

std::vector<met::MetHourRecord> loadHourRecords(const std::string& name) {
  std::ifstream in = openForReading(name, "input file");
  if (!met::readLine(in)) fail("the input file " + quoted(name) + " is empty: it has no header record");
  std::vector<met::MetHourRecord> records;
  size_t lineNumber = 1;
  while (const auto line = met::readLine(in)) {
    ++lineNumber;
    met::MetHourRecord record;
    std::string error;
    if (!met::readMetHourRecord(*line, record, error)) fail(where(name, lineNumber) + ": " + error);
    // Trimmed trailing blanks read the same as blanks, but a record cut short (a partly written
    // last line) would pass for a calm, dry hour at the lowest mixing height: say so, go on.
    if (line->size() < met::kMetHourRecordColumns)
      warn(where(name, lineNumber) + ": the record ends at column " + std::to_string(line->size()) +
           " of " + std::to_string(met::kMetHourRecordColumns) + "; the missing columns are read as blank");
    records.push_back(record);
  }
  if (in.bad()) fail("cannot read the input file " + quoted(name));
  return records;
}

// The table is read a line per day of the input, a day beginning at each record of hour 1.
std::vector<met::SunriseRecord> loadSunriseTable(const std::string& name, size_t days) {
  std::ifstream in = openForReading(name, "LUMBRA file");
  std::vector<met::SunriseRecord> table;
  while (table.size() < days) {
    const auto line = met::readLine(in);
    if (!line)
      fail("the LUMBRA file " + quoted(name) + " holds only " + std::to_string(table.size()) +
           " day lines, but the input file needs " + std::to_string(days) + " (one per record of hour 1)");
    const auto record = met::readSunriseHours(*line);
    if (!record)
      fail(where(name, table.size() + 1) +
           ": cannot read the sunrise and sunset hours in columns 27-32 and 42-47");
    table.push_back(*record);
  }
  return table;
}

// Whether two names reach one file, also when it does not exist yet.
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  const auto pathA = std::filesystem::weakly_canonical(std::filesystem::absolute(a, error), error);
  if (error) return false;
  const auto pathB = std::filesystem::weakly_canonical(std::filesystem::absolute(b, error), error);
  return !error && pathA == pathB;
}

// The inputs are read in full before anything is written, so writing over one of them would
// destroy it for nothing; and two streams writing one file would mix their lines.
void refuseSameFile(const std::string& written, const std::string& other, const char* what) {
  if (sameFile(written, other)) fail(quoted(written) + " is the " + what + "; it cannot also be written");
}

// Opens `name` for writing without emptying it, creating it when it is absent, so that a run
// that cannot write one of its outputs leaves the other as an earlier run left it. Returns false
// (errno set) when the file cannot be written; `created` tells whether this call made it.
bool claimForWriting(const std::string& name, bool& created) {
  std::error_code error;
  created = !std::filesystem::exists(name, error);
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0666);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::ofstream createForWriting(const std::string& name) {
  std::ofstream out(name, std::ios::out | std::ios::trunc);
  if (!out) fail("cannot create " + quoted(name) + ": " + std::strerror(errno));
  return out;
}

void finish(std::ofstream& out, const std::string& name) {
  out.close();
  if (!out) fail("cannot write " + quoted(name));
}

std::vector<float> readBackSpellTotals(size_t count) {
  std::ifstream in = openForReading(kPrecipFile, "work file");
  std::vector<float> totals;
  while (totals.size() < count) {
    const auto line = met::readLine(in);
    if (!line)
      fail(quoted(kPrecipFile) + " ends after " + std::to_string(totals.size()) + " lines, " +
           std::to_string(count) + " expected");
    const auto total = met::readPrecipLine(*line);
    if (!total) fail(where(kPrecipFile, totals.size() + 1) + ": cannot read the spell total");
    totals.push_back(*total);
  }
  return totals;
}

}  // namespace

int main() {
  std::cout << " Quavmet Version 2, June 2005\n";
  const std::string inputName =
      askFileName(" Enter the Input file name (i.e., Halvic format met data file name)", "input file");
  const std::string tableName = askFileName(" Enter the LUMBRA file name", "LUMBRA file");
  const std::string outputName = askFileName(" Enter the Output file name", "output file");

  const std::vector<met::MetHourRecord> records = loadHourRecords(inputName);
  size_t days = 0;
  for (const auto& record : records)
    if (record.hour == 1) ++days;
  const std::vector<met::SunriseRecord> table = loadSunriseTable(tableName, days);

  refuseSameFile(outputName, inputName, "input file");
  refuseSameFile(outputName, tableName, "LUMBRA file");
  refuseSameFile(outputName, kPrecipFile, "work file");
  refuseSameFile(kPrecipFile, inputName, "input file");
  refuseSameFile(kPrecipFile, tableName, "LUMBRA file");

  std::vector<float> rates;
  for (const auto& record : records) rates.push_back(record.precipitationRate);
  const std::vector<float> totals = met::spellTotals(rates);
  for (size_t i = 0; i < totals.size(); ++i)
    if (!std::isfinite(totals[i]))
      fail(where(inputName, i + 2) + ": the precipitation total of the wet spell is beyond the float range");

  // Both outputs are claimed before either is emptied: the output first, then the work file.
  bool outputCreated = false;
  bool precipCreated = false;
  if (!claimForWriting(outputName, outputCreated))
    fail("cannot create " + quoted(outputName) + ": " + std::strerror(errno));
  if (!claimForWriting(kPrecipFile, precipCreated)) {
    const int error = errno;
    if (outputCreated) std::remove(outputName.c_str());
    fail("cannot create " + quoted(kPrecipFile) + ": " + std::strerror(error));
  }
  std::ofstream output = createForWriting(outputName);
  std::ofstream precip = createForWriting(kPrecipFile);
  for (float total : totals) precip << met::formatPrecipLine(total) << '\n';
  finish(precip, kPrecipFile);
  std::cout << " Precip file successfully written\n";

  const std::vector<float> spellTotals = readBackSpellTotals(records.size());
  output << met::hourlyCsvHeader() << '\n';
  met::DaylightHours daylight;
  size_t day = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].hour == 1) {
      daylight = met::daylightHours(table[day++]);
      std::cout << " Sunrise= " << met::formatFixed(daylight.first, 5, 1)
                << "  Sunset= " << met::formatFixed(daylight.last, 5, 1) << '\n';
    }
    output << met::formatHourlyCsvRecord(met::convertHour(records[i], spellTotals[i], daylight)) << '\n';
  }
  finish(output, outputName);
  return 0;
}
