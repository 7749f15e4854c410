#pragma once

// The window that lists the video sources other nodes publish, for mapping one of them.

#include <optional>
#include <string>

#include "app/BaseFormUnit.h"
#include "dataset/MyADODB.h"
#include "grid/DBGrid.h"
#include "project/ProjectData.h"

class QPushButton;

namespace kvz::ui {

struct TSelectedVRes {
  std::string ResID;  // object IDs and names of the resource and of its node
  std::string ResName;
  std::string NodeID;
  std::string NodeName;
};

class TSelectVResForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TSelectVResForm(QWidget* parent = nullptr);
  ~TSelectVResForm() override;

  void ApplyLanguage() override;
  // The node that asks: its own sources are not offered. Set it before SetProject.
  void SetLimitNodeID(std::string ID) { FLimitNodeID = std::move(ID); }
  // Lists every public source of every other node, in project order.
  void SetProject(const TProject* project);
  // The selected row, or nothing.
  std::optional<TSelectedVRes> GetSelID() const;

  TMyADODataSet& DataSet() { return MQuery; }
  TDBGrid* Grid() const { return MGrid; }

 private:
  std::string FLimitNodeID;
  TMyADODataSet MQuery;
  TDBGrid* MGrid = nullptr;
  QPushButton* Btn_OK = nullptr;
};

}  // namespace kvz::ui
