#pragma once

// The pages of the IP nodes: the device page of the node itself (addressed as 0xFFFF, or 0 for reboot and
// reset), the station lists of the devices behind it and, except on a guard unit, its video resources.
// The lists' and the video grid's changes go to the tree through the project frame. The Utility tab also
// rings the node, so the installer can tell which unit on the wall it is.

#include <vector>

#include "views/device/BaseDeviceContentFrame.h"
#include "views/device/StationListFrame.h"
#include "views/vres/VResConfigFrame.h"

namespace kvz::ui {

class TIPNodeContentFrame : public TBaseDeviceContentFrame {
  Q_OBJECT
 public:
  void ApplyLanguage() override;
  // The device page first, then the lists and the video grid get the node and the project.
  void SetProject(TProject* project) override;
  void QueryLeave() override;
  void SetPorts(uint16_t utilityPort, uint16_t propertyPort) override;

  // The list of that kind of device (kNodeTypeCS, ...), or none on this page.
  TStationListFrame* StationList(uint8_t nodeType) const;
  TVResConfigFrame* VResFrame() const { return FVResFrame; }

 protected:
  // The page takes the lists, shown in this order; a page with video resources shows them last.
  TIPNodeContentFrame(const char* devClass, std::vector<TStationListFrame*> lists, bool hasVideoResources,
                      QWidget* parent);
  TDeviceTarget Target() const override;

 private:
  TIPNode* Node() const;
  TDeviceNodes* NodesOf(const TStationListFrame& list) const;
  void NodeChange(TBaseDeviceNode* node, TDeviceNodeNotifyEventType event);
  void ResChange(TVideoResource& resource, TVResChangeKind kind);
  void Btn_RingClick();

  const char* FDevClass;
  std::vector<TStationListFrame*> FLists;
  TVResConfigFrame* FVResFrame = nullptr;
};

class TIPNodeContent_CSFrame : public TIPNodeContentFrame {
  Q_OBJECT
 public:
  explicit TIPNodeContent_CSFrame(QWidget* parent = nullptr);
};

class TIPNodeContent_DSFrame : public TIPNodeContentFrame {
  Q_OBJECT
 public:
  explicit TIPNodeContent_DSFrame(QWidget* parent = nullptr);
};

class TIPNodeContent_DSIMFrame : public TIPNodeContentFrame {
  Q_OBJECT
 public:
  explicit TIPNodeContent_DSIMFrame(QWidget* parent = nullptr);
};

class TIPNodeContent_IMFrame : public TIPNodeContentFrame {
  Q_OBJECT
 public:
  explicit TIPNodeContent_IMFrame(QWidget* parent = nullptr);
};

class TIPNodeContent_GLFrame : public TIPNodeContentFrame {
  Q_OBJECT
 public:
  explicit TIPNodeContent_GLFrame(QWidget* parent = nullptr);
};

}  // namespace kvz::ui
