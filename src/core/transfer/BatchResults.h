#pragma once

// The results of a batch kept as lines (device, address, table, state, result text, time) and written as
// CSV, so an installer can file or compare what every device received.

#include <string>
#include <vector>

#include "common/MyUtilityUnit.h"
#include "transfer/TransferBatch.h"

namespace kvz::transfer {

struct TBatchResultRow {
  int NodeID = 0;  // 0 for a device given by address
  std::string IP;
  std::string Table;  // the word kvz uses for it; empty for an upgrade
  TBatchState State = bsDone;
  std::string Text;  // the error text, or a check's device time
  TDateTime Time;    // when the result came in
};

// The line of one ended link of the job's device, come in at `time`.
TBatchResultRow ResultRow(const TBatchJob& job, const TLinkResult& result, const TDateTime& time);

// A header line "device,address,table,state,result,time", then one line per row, CRLF-ended; a field with a
// comma, quote or line break is quoted, its quotes doubled.
std::string BatchResultsCsv(const std::vector<TBatchResultRow>& rows);

}  // namespace kvz::transfer
