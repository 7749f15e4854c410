#pragma once

// The video sources of one IP node: all 24 resource numbers (door-station sources, cameras, QSW sources),
// each kept private, published to the other nodes, or mapped to a source another node publishes. Every
// posted row is written into the node's video resources and reported to the hosting page.

#include <functional>
#include <string>
#include <vector>

#include "app/BaseFrameUnit.h"
#include "dataset/MyADODB.h"
#include "grid/DBGrid.h"
#include "project/ProjectData.h"

namespace kvz::ui {

enum TVResChangeKind { vckAdded = 0, vckChanged = 1, vckRemoved = 2 };
using TVResChange = std::function<void(TVideoResource& resource, TVResChangeKind kind)>;

// What the hosting page does with a reported change besides marking the project modified: a source that
// is removed or no longer public is offered no more, so other nodes' mappings to it are dropped.
void ApplyVResChange(TProject& project, const TIPNode& node, const TVideoResource& resource,
                     TVResChangeKind kind);

class TVResConfigFrame : public TBaseFrame {
  Q_OBJECT
 public:
  explicit TVResConfigFrame(QWidget* parent = nullptr);
  ~TVResConfigFrame() override;

  void ApplyLanguage() override;
  // The node whose sources the grid edits; set it before SetProject.
  void SetIPNode(TIPNode* node) { FIPNode = node; }
  // Fills the grid. A node without video resources gets all 24 first, disabled, and the sources of its
  // devices (addresses 01 to 04) enabled and published.
  void SetProject(TProject* project);
  void SetOnResChange(TVResChange onResChange) { FOnResChange = std::move(onResChange); }
  // Posts a row being edited or inserted.
  void QueryLeave();
  // The buttons of the map columns: 0 clears the row's mapping, 1 chooses a published source.
  void MapButtonClick(int recNo, int button);

  TMyADODataSet& DataSet() { return MQuery; }
  TDBGrid* Grid() const { return MGrid; }

 private:
  std::vector<TGridColumn> Columns();
  void FillFixedRows();
  void CreateResources();
  void PublishDeviceSources();
  void CopyResourcesToRows();
  void SetMapping(int recNo, const std::string& nodeID, const std::string& nodeName, const std::string& resID,
                  const std::string& resName);
  void MQueryBeforePost();
  void MQueryAfterPost();
  void Report(TVideoResource& resource, TVResChangeKind kind);

  TIPNode* FIPNode = nullptr;
  TProject* FProject = nullptr;
  TMyADODataSet MQuery;
  TDBGrid* MGrid = nullptr;
  bool FInternalEdit = false;
  TVResChange FOnResChange;
};

}  // namespace kvz::ui
