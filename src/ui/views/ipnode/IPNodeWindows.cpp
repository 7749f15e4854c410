/*
 * Default openers for the discovery and batch IP windows. Each opener is a function-local static
 * returned by reference, so a caller can assign another function to it. Each call shows a new
 * modal form on the given project.
 */
#include "views/ipnode/IPNodeWindows.h"

#include <QDialog>

#include "forms/discovery/BatchIPAssignForm.h"

namespace kvz::ui {

TDiscoveryWindowOpener& DiscoveryWindowOpener() {
  static TDiscoveryWindowOpener opener = [](TProject& project, const TDiscoveryReports& reports) {
    TIPNodeDiscoveryForm form;
    form.SetProject(&project, reports);
    form.Execute();
  };
  return opener;
}

TBatchIPWindowOpener& BatchIPWindowOpener() {
  static TBatchIPWindowOpener opener = [](TProject& project) -> std::optional<TBatchIPAssignment> {
    TBatchIPAssignForm form;
    form.SetProject(&project);
    if (form.Execute() != QDialog::Accepted) return std::nullopt;
    return form.Assignment();
  };
  return opener;
}

}  // namespace kvz::ui
