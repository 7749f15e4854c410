#pragma once

#include <string>
#include <variant>

#include "app/BaseFrameUnit.h"
#include "project/ProjectData.h"

namespace kvz::ui {

class TProjectViewFrame;

// The model object a tree item or a page shows. The group items show a node's device list.
using TRefObj =
    std::variant<std::monostate, TProject*, TIPNode*, TBuilding*, TDeviceNodes*, TBaseDeviceNode*>;

// Base of every page that edits one object of the open project. The hosting frame hands it the project,
// the object and itself; the page changes the model directly and reports each change to the frame.
class TBaseContentFrame : public TBaseFrame {
  Q_OBJECT
 public:
  explicit TBaseContentFrame(QWidget* parent = nullptr) : TBaseFrame(parent) {}

  virtual void SetProject(TProject* project) { FProject = project; }
  virtual void SetRefObj(const TRefObj& refObj) { FRefObj = refObj; }
  void SetProjectFrame(TProjectViewFrame* frame) { FProjectFrame = frame; }
  // Finishes pending edits before the page is left; a page that must refuse being left ends the action
  // with ShowError.
  virtual void QueryLeave() {}

  TProject* Project() const { return FProject; }
  const TRefObj& RefObj() const { return FRefObj; }
  TProjectViewFrame* ProjectFrame() const { return FProjectFrame; }

 protected:
  TProject* FProject = nullptr;
  TRefObj FRefObj;
  TProjectViewFrame* FProjectFrame = nullptr;
};

}  // namespace kvz::ui
