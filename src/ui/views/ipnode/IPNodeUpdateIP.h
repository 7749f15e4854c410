#pragma once

// Update IP: sends the IP settings of each chosen node to the device that has its node number, through
// the discovery channel. One node at a time: a small search for its number, then, when the device answers
// and allows it, the setup request with the node's new settings. Driven by a 500 ms timer and by the
// search thread's answers, which arrive on the search thread and are handed to the GUI thread.

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "discovery/IPNodeSearch.h"
#include "views/ipnode/IPNodeRows.h"

namespace kvz::ui {

class TIPNodeUpdateIP : public QObject, private discovery::TIPNodeSearchListener {
  Q_OBJECT
 public:
  struct TTarget {
    std::string ID;                  // object ID of the node: its row is found by it
    discovery::TNetIPNode Settings;  // new IP, mask, gateway, the row's MAC, serial number, node number
  };
  // What a step found out about a node's row.
  struct TRowReport {
    std::string ID;
    TIPNodeRowState State = rsUpdate;
    std::optional<std::string> Mac, Serialno;  // as the device reported them
  };
  using TReportRow = std::function<void(const TRowReport&)>;

  TIPNodeUpdateIP(discovery::TIPNodeSearchThread& search, TReportRow reportRow, QObject* parent = nullptr);
  ~TIPNodeUpdateIP() override;

  // Becomes the search thread's listener and starts with the first target.
  void Start(std::vector<TTarget> targets);
  bool Running() const { return FTimer.isActive(); }

 signals:
  void Finished();

 private:
  void OnIPNodeFind(discovery::TNetIPNode node) override;
  void OnIPNodeSetup(discovery::TNetIPNode node) override;
  void OnIPNodeSetID(discovery::TNetIPNode, uint8_t) override {}

  void Tick();
  void BeginNext();
  void Retry();
  void Found(const discovery::TNetIPNode& found);
  void SetupAnswered(const discovery::TNetIPNode& answer);
  void EndCurrent(TIPNodeRowState state);

  discovery::TIPNodeSearchThread& FSearch;
  TReportRow FReportRow;
  QTimer FTimer;
  std::deque<TTarget> FQueue;
  std::optional<TTarget> FSetupNode;  // the node in progress
  int FUpdateStep = 0;                // 0 waiting for the search answer, 1 for the setup answer
  int FTryCount = 0;
  uint32_t FEndTick = 0;  // when the node's update began
};

}  // namespace kvz::ui
