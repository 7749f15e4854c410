/*
 * Sets up the GUI tests' scripted user and their throw-away installation. Constructing
 * TScriptedUser installs three answerers, for message boxes, file dialogs and modal forms, that
 * record each request and take replies from the test's queues; its destructor sets all three back
 * to null. TTestInstallation creates bin/ and Project/ in its temporary folder, points the
 * program's path at bin/ and starts the language from there. AddTestNode and LoadStationViews
 * build test data directly in the project and the view library.
 */
#include "UiTestSupport.h"

#include <QDir>
#include <QFile>

#include "app/AppPath.h"
#include "app/DeviceLibrary.h"
#include "lang/AppLanguageUnit.h"

namespace kvz::ui::test {

TScriptedUser::TScriptedUser() {
  SetMessageAnswerer([this](const TMsgRequest& request) {
    Messages.push_back(request);
    // Errors and notices are recorded and acknowledged with Ok without using up a queued answer,
    // so Answers only has to hold the replies to real questions.
    if (request.Kind == TMsgKind::Error || request.Kind == TMsgKind::Info) return TMsgButton::Ok;
    // A question with nothing queued is logged and cancelled, so a test with too few answers goes
    // on and fails on its checks instead of waiting at a box.
    if (Answers.empty()) {
      qWarning("unexpected question: %s", qPrintable(request.Text));
      return TMsgButton::Cancel;
    }
    const TMsgButton answer = Answers.front();
    Answers.pop_front();
    return answer;
  });
  SetFileDialogAnswerer([this](const TFileDialogRequest& request) {
    FileDialogs.push_back(request);
    // When the queue is empty the dialog gets an empty name, which stands for Cancel.
    if (FileNames.empty()) return QString();
    const QString name = FileNames.front();
    FileNames.pop_front();
    return name;
  });
  TBaseForm::SetModalRunner([this](TBaseForm& form) {
    // With no scripted window the form counts as rejected; otherwise the front function fills in
    // the form, and what it returns becomes the modal result.
    if (Windows.empty()) return static_cast<int>(QDialog::Rejected);
    auto fill = std::move(Windows.front());
    Windows.pop_front();
    return fill(form);
  });
}

// The lambdas capture this, so each answerer is set back to null before the object goes away.
TScriptedUser::~TScriptedUser() {
  SetMessageAnswerer(nullptr);
  SetFileDialogAnswerer(nullptr);
  TBaseForm::SetModalRunner(nullptr);
}

QStringList TScriptedUser::MessageTexts() const {
  QStringList texts;
  for (const TMsgRequest& request : Messages) texts << request.Text;
  return texts;
}

TTestInstallation::TTestInstallation() {
  // Both folders are created before InitAppPath, so the program's paths point at existing folders
  // inside the temporary directory.
  QDir(FDir.path()).mkpath("bin");
  QDir(FDir.path()).mkpath("Project");
  InitAppPath((BinDir() + "/kv-zerevur").toStdString());
  StartLanguage();
}

void TTestInstallation::WriteLangFile(const QString& code, const QStringList& lines) const {
  QFile file(BinDir() + "/kv-zerevur." + code);
  // On failure QVERIFY records it and returns from this void function, so nothing is written.
  QVERIFY(file.open(QIODevice::WriteOnly));
  // The file is a UTF-8 byte-order mark followed by the lines joined with CRLF, plus a final CRLF.
  file.write("\xEF\xBB\xBF" + lines.join("\r\n").toUtf8() + "\r\n");
}

void TTestInstallation::StartLanguage() const {
  // The qualified name calls the namespace-level function, not this member.
  kvz::StartLanguage(BinDir().toStdString(), "kv-zerevur");
}

TIPNode& AddTestNode(TProject& project, int nodeID, TIPNodeType type, const std::string& IP) {
  auto node = std::make_unique<TIPNode>();
  node->ID = "N" + std::to_string(nodeID);
  node->NodeID = nodeID;
  node->IP = IP;
  node->Name = "Node" + std::to_string(nodeID);
  node->Serialno = "SN" + std::to_string(nodeID);
  node->SetIPNodeType(type);
  return project.IPNodes.SortAdd(std::move(node));
}

void LoadStationViews(const QString& folder) {
  QFile file(folder + "/DevList.xml");
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<Root Version="V2017_1.0">
  <View ID="VCS" ViewName="Lobby" FileName="cs.dvf" DeviceType="CS1" DeviceClass="CS" Version="1" />
  <View ID="VDS" ViewName="Door" FileName="ds.dvf" DeviceType="DS1" DeviceClass="DS" Version="1" />
  <View ID="VIM" ViewName="Monitor" FileName="im.dvf" DeviceType="IM1" DeviceClass="IM" Version="1" />
</Root>
)");
  file.close();
  // The file name has to be set before LoadLib, which reads the library from it.
  ViewLibrary().LibFileName = (folder + "/DevList.xml").toStdString();
  ViewLibrary().LoadLib();
}

}  // namespace kvz::ui::test
