#pragma once

// The station list of an IP node: one row per address slot of a device list (common stations, door
// stations or indoor monitors). Ticking a slot's Enabled box creates the device in the project, clearing
// it removes the device, and other edits of an enabled slot update it; each change is reported to the
// hosting page, which keeps the tree in step. Check Online asks every enabled slot's device at once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/BaseFrameUnit.h"
#include "dataset/MyADODB.h"
#include "grid/DataSetModel.h"
#include "project/ProjectData.h"
#include "views/OnlineCheckPanel.h"

namespace kvz::ui {

class TDBGrid;
class TProjectViewFrame;

enum TDeviceNodeNotifyEventType { dnnetAdd, dnnetUpdate, dnnetDelete };

// Passes a station list's change of a device to the tree's notification for the device's kind. A deleted
// device is still alive here; the tree names it by its address.
void ReportNodeChange(TProjectViewFrame& frame, TBaseDeviceNode& node, TDeviceNodeNotifyEventType event);

// What sets the lists apart.
struct TStationKind {
  uint8_t NodeType;                      // kNodeTypeCS, kNodeTypeDS or kNodeTypeIM
  std::vector<std::string> ViewClasses;  // the device views the device-type column offers
  int AddrOffset;                        // added to the address number for the online check
  const char* CaptionKey;                // the list's name (its tab's caption)
};

class TStationListFrame : public TBaseFrame {
  Q_OBJECT
 public:
  ~TStationListFrame() override;

  void ApplyLanguage() override;
  // The IP node and its device list come first; setting the project fills the slots.
  void SetIPNode(TIPNode* node, TDeviceNodes* nodes);
  void SetProject(TProject* project);
  void QueryLeave() { MakePost(); }
  void MakePost();
  // The port the online check talks to (the devices' and ours; tests run devices on a port of their own).
  void SetUtilityPort(uint16_t port) { FCheckPanel->SetUtilityPort(port); }

  TDBGrid* Grid() const { return MGrid; }
  bool Checking() const { return FCheckPanel->Checking(); }
  // kNodeTypeCS, kNodeTypeDS or kNodeTypeIM: the kind of device the list holds.
  uint8_t NodeType() const { return FKind.NodeType; }
  const char* CaptionKey() const { return FKind.CaptionKey; }

 signals:
  // A device was created, changed or is about to be removed by an edit of its slot.
  void OnNodeChange(TBaseDeviceNode* node, TDeviceNodeNotifyEventType event);

 protected:
  TStationListFrame(TStationKind kind, QWidget* parent);

 private:
  bool IsIM() const { return FKind.NodeType == kNodeTypeIM; }
  int SlotCount() const;
  std::vector<TMyField> Fields() const;
  void SetColumns();
  void BuildChoices();
  void FillSlots();
  void AppendSlot(int slot);
  void PostEnabledAtOnce();
  void MQueryAfterPost();
  void CopyRecordTo(TBaseDeviceNode& node) const;
  void CreateNode();
  void DeleteNode(TBaseDeviceNode& node);

  std::vector<device::TOnlineTarget> CheckItems();
  void ShowState(const std::string& ID, TDeviceState state);

  TStationKind FKind;
  TMyADODataSet MQuery;
  TDBGrid* MGrid = nullptr;
  TOnlineCheckPanel* FCheckPanel = nullptr;
  // Set while the list fills its own records, so that those posts change no device.
  bool FInternalEdit = false;
  TProject* FProject = nullptr;
  TIPNode* FIPNode = nullptr;
  TDeviceNodes* FNodes = nullptr;
  std::vector<TGridChoice> FViewChoices;
  std::vector<TGridChoice> FVirtualAddrChoices;
};

class TCSConfigFrame : public TStationListFrame {
  Q_OBJECT
 public:
  explicit TCSConfigFrame(QWidget* parent = nullptr);
};

class TDSConfigFrame : public TStationListFrame {
  Q_OBJECT
 public:
  explicit TDSConfigFrame(QWidget* parent = nullptr);
};

class TIMConfigFrame : public TStationListFrame {
  Q_OBJECT
 public:
  explicit TIMConfigFrame(QWidget* parent = nullptr);
};

}  // namespace kvz::ui
