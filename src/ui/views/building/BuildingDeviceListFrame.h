#pragma once

// The door stations or the indoor monitors of every IP node of one building in one flat list: names,
// inputs, device views and remarks can be edited across nodes, and every device's online state checked.

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/BaseContentFrameUnit.h"
#include "dataset/MyADODB.h"
#include "grid/DataSetModel.h"
#include "project/DeviceNode.h"
#include "views/OnlineCheckPanel.h"

class QLabel;
class QLineEdit;

namespace kvz::ui {

class TDBGrid;

// Where the rows of one kind come from: the IP nodes of a type, one of their device lists, and how a
// device of the list is addressed on the wire.
struct TDeviceRowKind {
  std::string Kind;  // "CS", "DS", "DSIM_DS", "IM", "DSIM_IM"
  TIPNodeType NodeType;
  TDeviceNodes* (TIPNode::*List)() const;
  int AddrOffset;                        // added to the device's address number for the online check
  std::vector<std::string> ViewClasses;  // the device views its device-type column offers
};

class TBuildingDeviceListFrame : public TBaseContentFrame {
  Q_OBJECT
 public:
  ~TBuildingDeviceListFrame() override;

  void ApplyLanguage() override;
  // Fills the list from the model (the building is the page's object).
  void SetProject(TProject* project) override;
  void QueryLeave() override { MakePost(); }
  // Empties the list and fills it again (its IP nodes were added, changed or deleted).
  void ReloadData();
  // Copies the device's current values and its node's number into its row; other kinds are not this
  // list's and are ignored.
  void UpdateNode(const std::string& ID, const std::string& kind, const std::string& IPNodeID);
  // Posts a row being edited; a refused post ends the action with its message.
  void MakePost();
  // The port the online check talks to (the devices' and ours; tests run devices on a port of their own).
  void SetUtilityPort(uint16_t port) { FCheckPanel->SetUtilityPort(port); }

  TDBGrid* Grid() const { return MGrid; }
  bool Checking() const { return FCheckPanel->Checking(); }

 signals:
  // A row was posted or checked: the device's ID, the row's kind and its IP node's ID.
  void OnChange(const QString& ID, const QString& kind, const QString& IPNodeID);

 protected:
  // captionKey names the list (its tab's caption) for screen readers.
  TBuildingDeviceListFrame(std::vector<TDeviceRowKind> kinds, bool hasUniName, const char* captionKey,
                           QWidget* parent);

 private:
  const TBuilding* Building() const;
  const TDeviceRowKind* KindOf(const std::string& kind) const;
  TBaseDeviceNode* DeviceOf(const std::string& ID, const std::string& kind,
                            const std::string& IPNodeID) const;
  void AppendRow(const TIPNode& node, const TBaseDeviceNode& device, const TDeviceRowKind& kind);
  void SetColumns();
  void BuildViewChoices();
  const std::vector<TGridChoice>& ViewChoicesOfRow(int recNo) const;
  void MQueryAfterPost();
  void ReportChange(int recNo);

  std::vector<device::TOnlineTarget> CheckItems() const;
  void ShowCheckResults(const std::vector<TOnlineCheckResult>& results);

  std::vector<TDeviceRowKind> FKinds;
  bool FHasUniName;
  const char* FCaptionKey;
  TMyADODataSet MQuery;
  TDBGrid* MGrid = nullptr;
  QLabel* Lbl_Filter = nullptr;
  QLineEdit* Edt_Filter = nullptr;
  TOnlineCheckPanel* FCheckPanel = nullptr;
  bool FInternalEdit = false;
  std::map<std::string, std::vector<TGridChoice>> FViewChoices;  // per row kind
};

// The door stations and common stations of a building.
class TBuildingDSListFrame : public TBuildingDeviceListFrame {
  Q_OBJECT
 public:
  explicit TBuildingDSListFrame(QWidget* parent = nullptr);
};

// The indoor monitors of a building, with their Unicode names when the project uses them.
class TBuildingIMListFrame : public TBuildingDeviceListFrame {
  Q_OBJECT
 public:
  explicit TBuildingIMListFrame(QWidget* parent = nullptr);
};

}  // namespace kvz::ui
