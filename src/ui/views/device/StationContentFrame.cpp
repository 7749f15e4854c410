/*
 * Device pages for the stations behind an IP node, addressed at that node's IP and at the
 * station's decimal address plus a per-class offset.
 */
#include "views/device/StationContentFrame.h"

#include "project/ProjectText.h"
#include "views/device/StationListFrame.h"

namespace kvz::ui {

TStationContentFrame::TStationContentFrame(TIPNode* IPNode, int addrOffset, std::vector<std::string> classes,
                                           QWidget* parent)
    : TBaseDeviceContentFrame(parent),
      FIPNode(IPNode),
      FAddrOffset(addrOffset),
      FClasses(std::move(classes)) {
  // Restored at once, since these pages add no tabs of their own.
  RestoreLastTab();
}

TBaseDeviceContentFrame::TDeviceTarget TStationContentFrame::Target() const {
  const auto* device = std::get_if<TBaseDeviceNode*>(&FRefObj);
  // A missing device or an Addr that does not parse gives -1, so no run is started; "03" gives 3
  // plus kStationAddrOffset for CS and DS, and 3 for IM.
  const std::optional<int32_t> number = device != nullptr ? ParseDecimal((*device)->Addr) : std::nullopt;
  return {FIPNode != nullptr ? FIPNode->IP : std::string(), number ? *number + FAddrOffset : -1, FClasses};
}

// A common station runs the views of either station class: libraries keep lobby panels under both.
TCSContentFrame::TCSContentFrame(TIPNode* IPNode, QWidget* parent)
    : TStationContentFrame(IPNode, kStationAddrOffset, {"CS", "DS"}, parent) {
  setObjectName("CSContentFrame");
  ApplyLanguage();
}

TDSContentFrame::TDSContentFrame(TIPNode* IPNode, QWidget* parent)
    : TStationContentFrame(IPNode, kStationAddrOffset, {"DS"}, parent) {
  setObjectName("DSContentFrame");
  ApplyLanguage();
}

TIMContentFrame::TIMContentFrame(TIPNode* IPNode, QWidget* parent)
    : TStationContentFrame(IPNode, 0, {"IM"}, parent) {
  setObjectName("IMContentFrame");
  ApplyLanguage();
}

}  // namespace kvz::ui
