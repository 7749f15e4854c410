#pragma once

// The rows of the IP node grids: one record per IP node, how a node is copied into its row and a posted
// row back into the node, and the checks a row must pass before it is posted. No widgets here: both grid
// pages and the benchmark share it.

#include <string>
#include <vector>

#include "dataset/MyADODB.h"
#include "project/ProjectData.h"

namespace kvz::ui {

// The project page's grid edits every setting of a node; the building page's grid leaves out the address
// settings, the serial number and the SIP account.
enum class TIPNodeGridVariant { Project, Building };

enum TIPNodeRowState : int32_t { rsUnchecked = 0, rsOnline = 1, rsOffline = 2, rsUpdate = 3 };

// The fields of the record set, labelled in the current language.
std::vector<TMyField> IPNodeFields();
// Sets the field labels (the names messages give the fields) from the current language.
void LabelIPNodeFields(TMyADODataSet& dataSet);

// Appends a posted row holding the node. The caller keeps the record set's handlers quiet meanwhile.
void AppendIPNodeRow(TMyADODataSet& dataSet, const TIPNode& node);
// Writes Input, Name and Uni_Name of the node into its row (another page changed them).
void CopyNamesToRow(TMyADODataSet& dataSet, int recNo, const TIPNode& node);
// The record of the node with this object ID, or -1.
int RecordOfNode(const TMyADODataSet& dataSet, const std::string& ID);

// The checks of a row before it is posted, in the variant's order. The first failure raises: ShowError
// with the check's message, or EConvertError when the node ID is not a number.
void CheckIPNodeRow(const TMyADODataSet& dataSet, const TProject& project, TIPNodeGridVariant variant);

// Copies the current row into the node: the fields the variant edits, the type through its setter (which
// discards the devices when the type changes).
void CopyRowToNode(const TMyADODataSet& dataSet, TIPNode& node, TIPNodeGridVariant variant);

}  // namespace kvz::ui
