// The new-project window: what it hands to the address plan, and the counts it refuses.

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "UiTestSupport.h"
#include "forms/project/ProjectPropertyForm.h"

using namespace kvz;
using namespace kvz::ui;

namespace {

// Sets the three counts through the window's own spin boxes, as a user would, so that the save
// button's checks see them.
void SetCounts(TProjectPropertyForm& form, int cs, int gu, int dsim) {
  form.findChild<QSpinBox*>("Edit_CSCount")->setValue(cs);
  form.findChild<QSpinBox*>("Edit_GUCount")->setValue(gu);
  form.findChild<QSpinBox*>("Edit_DSIMCount")->setValue(dsim);
}

QString Describe(const TIPNode& node) {
  return QString("%1 %2 %3 %4 %5")
      .arg(QString::fromStdString(node.Name))
      .arg(node.NodeID)
      .arg(QString::fromStdString(node.IP))
      .arg(QString::fromStdString(node.Netmask))
      .arg(QString::fromStdString(node.gateway));
}

}  // namespace

class TestNewProject : public QObject {
  Q_OBJECT
 private slots:
  void defaultsGiveAnEmptyProjectIn192_168_243();
  void windowValuesReachThePlan();
  void countsThatReachGuardNumbersAreRefused();
};

// Before anything is saved, the plan already holds the base address 192.168.243, while the project
// has no IP nodes yet.
void TestNewProject::defaultsGiveAnEmptyProjectIn192_168_243() {
  test::TScriptedUser user;
  TProjectPropertyForm form;
  QCOMPARE(form.windowTitle(), QString("Project Property"));
  const TNewProjectPlan plan = form.Plan();
  QCOMPARE((std::vector<int>{plan.IP1, plan.IP2, plan.IP3}), (std::vector<int>{192, 168, 243}));
  QCOMPARE(form.GetProjectData()->IPNodes.Count(), 0);
  // These maxima are the spin boxes' own limits; counts below them can still be refused on save.
  QCOMPARE(form.findChild<QSpinBox*>("Edit_DSIMCount")->maximum(), 500);
  QCOMPARE(form.findChild<QSpinBox*>("Edit_CSCount")->maximum(), 32);
  QCOMPARE(form.findChild<QSpinBox*>("Edit_IP1")->maximum(), 254);
}

void TestNewProject::windowValuesReachThePlan() {
  test::TScriptedUser user;
  TProjectPropertyForm form;
  form.findChild<QLineEdit*>("Edit_Name")->setText("Harbour");
  form.findChild<QPlainTextEdit*>("Memo_Description")->setPlainText("two\nlines");
  form.findChild<QPlainTextEdit*>("Memo_Mark")->setPlainText("remark");
  form.findChild<QCheckBox*>("CheckBox_RightAlignCode")->setChecked(true);
  SetCounts(form, 2, 1, 3);
  form.findChild<QSpinBox*>("Edit_IP1")->setValue(10);
  form.findChild<QSpinBox*>("Edit_IP2")->setValue(0);
  form.findChild<QSpinBox*>("Edit_IP3")->setValue(5);
  form.findChild<QPushButton*>("Btn_Save")->click();
  QCOMPARE(form.result(), int(QDialog::Accepted));

  const std::unique_ptr<TProject> project = form.GetProjectData();
  QCOMPARE(project->Name, std::string("Harbour"));
  QCOMPARE(project->Description, std::string("two\nlines"));
  QCOMPARE(project->Brief, std::string("remark"));
  QVERIFY(project->RightAlignCode);
  // Unicode was never ticked in the window, so it stays off in the project.
  QVERIFY(!project->EnableUnicode);
  QStringList nodes;
  for (const TIPNode& node : project->IPNodes) nodes << Describe(node);
  const QString net = " 255.255.255.0 10.0.5.200";
  QCOMPARE(nodes, (QStringList{"CS_01 1 10.0.5.1" + net, "CS_02 2 10.0.5.2" + net,
                               "Unit_003 3 10.0.5.3" + net, "Unit_004 4 10.0.5.4" + net,
                               "Unit_005 5 10.0.5.5" + net, "GU_201 201 10.0.5.201" + net}));
  QVERIFY(user.Messages.empty());
}

// The check runs on save: the dialog stays Rejected with one error, and the same form can be saved
// again with smaller counts.
void TestNewProject::countsThatReachGuardNumbersAreRefused() {
  test::TScriptedUser user;
  TProjectPropertyForm form;
  SetCounts(form, 10, 2, 191);  // units would be numbered up to 201
  form.findChild<QPushButton*>("Btn_Save")->click();
  QCOMPARE(form.result(), int(QDialog::Rejected));
  QCOMPARE(user.Messages.size(), size_t(1));
  QCOMPARE(user.Messages[0].Kind, TMsgKind::Error);

  // With 10 CS on IDs 1 to 10, the 190 units take IDs 11 to 200 and stop below the first GU
  // number, 201.
  SetCounts(form, 10, 2, 190);  // the last unit is node 200
  form.findChild<QPushButton*>("Btn_Save")->click();
  QCOMPARE(form.result(), int(QDialog::Accepted));
  // Still one message: the accepted save adds none.
  QCOMPARE(user.Messages.size(), size_t(1));
  const std::unique_ptr<TProject> project = form.GetProjectData();
  // Node 200 exists, but it gets no address.
  QCOMPARE(project->IPNodes.GetNodeByNodeID(200)->IP, std::string());  // .200 is the gateway
}

KVZ_UI_TEST_MAIN(TestNewProject)
#include "test_newproject.moc"
