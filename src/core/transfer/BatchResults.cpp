/*
 * Turns batch transfer results into report rows and writes them as CSV. ResultRow looks up the
 * device a result refers to and names its table. BatchResultsCsv writes a header line and then one
 * line per row, with fields joined by CsvLine and quoted by CsvField.
 */
#include "BatchResults.h"

namespace kvz::transfer {

namespace {

std::string CsvField(const std::string& text) {
  // Quotes only fields holding a comma, quote, CR or LF, and doubles inner quotes: a"b becomes
  // "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i == 0 ? "" : ",") + CsvField(fields[i]);
  // Each line ends with CR LF.
  return line + "\r\n";
}

}  // namespace

TBatchResultRow ResultRow(const TBatchJob& job, const TLinkResult& result, const TDateTime& time) {
  // at() throws std::out_of_range when result.Device is not an index of job.Devices.
  const TBatchDevice& device = job.Devices.at(result.Device);
  return {device.NodeID, device.IP,   result.Kind ? GetResKindInfo(*result.Kind).Name : "",
          result.State,  result.Text, time};
}

std::string BatchResultsCsv(const std::vector<TBatchResultRow>& rows) {
  std::string csv = CsvLine({"device", "address", "table", "state", "result", "time"});
  for (const TBatchResultRow& row : rows)
    csv += CsvLine({row.NodeID != 0 ? std::to_string(row.NodeID) : "", row.IP, row.Table,
                    BatchStateName(row.State), row.Text,
                    FormatDate_yyyy_MM_dd(row.Time) + " " + FormatTime_HHmmss(row.Time)});
  return csv;
}

}  // namespace kvz::transfer
