#pragma once

// The pages of the devices behind an IP node: a common station, door station or indoor monitor, reached
// at its node's IP under its own device address.

#include <string>
#include <vector>

#include "views/device/BaseDeviceContentFrame.h"

namespace kvz::ui {

class TStationContentFrame : public TBaseDeviceContentFrame {
  Q_OBJECT
 public:
  TIPNode* IPNode() const { return FIPNode; }

 protected:
  // The device answers at its address number plus `addrOffset`; `classes` are the views that fit it.
  TStationContentFrame(TIPNode* IPNode, int addrOffset, std::vector<std::string> classes, QWidget* parent);
  TDeviceTarget Target() const override;

 private:
  TIPNode* FIPNode;
  int FAddrOffset;
  std::vector<std::string> FClasses;
};

class TCSContentFrame : public TStationContentFrame {
  Q_OBJECT
 public:
  explicit TCSContentFrame(TIPNode* IPNode, QWidget* parent = nullptr);
};

class TDSContentFrame : public TStationContentFrame {
  Q_OBJECT
 public:
  explicit TDSContentFrame(TIPNode* IPNode, QWidget* parent = nullptr);
};

class TIMContentFrame : public TStationContentFrame {
  Q_OBJECT
 public:
  explicit TIMContentFrame(TIPNode* IPNode, QWidget* parent = nullptr);
};

}  // namespace kvz::ui
