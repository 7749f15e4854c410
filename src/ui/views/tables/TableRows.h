#pragma once

// The rows of the room-table, name-list and gateway-table pages: which objects of the project give a row,
// what a row holds, and which model object a posted row is written into. No widgets here: the pages and
// the benchmark share it.

#include <string>
#include <vector>

#include "dataset/MyADODB.h"
#include "project/ProjectData.h"

namespace kvz::ui {

// Device kinds of the room table's DeviceRT column.
enum TDeviceRT : int32_t { drtCS = 1, drtDS = 2, drtIM = 3, drtGL = 4 };

// Which IP nodes a page lists: all of them, or those of one building.
struct TTableScope {
  std::string BuildingID;  // empty: the whole project
  bool Shows(const TIPNode& node) const { return BuildingID.empty() || node.Building == BuildingID; }
};

std::vector<TMyField> RoomTableFields();
std::vector<TMyField> NameListFields();
std::vector<TMyField> GatewayTableFields();
// Sets the field labels (the names messages and headers give the fields) from the current language.
void LabelTableFields(TMyADODataSet& dataSet);

// Append the rows of every node in scope, in project order. The caller keeps the handlers quiet.
void FillRoomTable(TMyADODataSet& dataSet, const TProject& project, const TTableScope& scope);
void FillNameList(TMyADODataSet& dataSet, const TProject& project, const TTableScope& scope);
void FillGatewayTable(TMyADODataSet& dataSet, const TProject& project);

// The model object a row of the given kind ("GL", "CS", "DS", "DSIM_DS", "DSIM_IM", "IM") stands for: the
// IP node itself for "GL", else the device with that ID in the node's list of that kind; nullptr when
// either is gone.
TBaseDeviceNode* RowTarget(const TProject& project, const std::string& ID, const std::string& kind,
                           const std::string& ipNodeID);

}  // namespace kvz::ui
