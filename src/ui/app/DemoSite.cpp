#include "app/DemoSite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <sys/prctl.h>

#include <csignal>

#include "app/AppMessageUnit.h"
#include "app/AppPath.h"
#include "app/DMMainFormUnit.h"
#include "app/UiText.h"
#include "forms/discovery/IPNodeDiscoveryForm.h"

namespace kvz::ui {

namespace {

// The line the simulator prints once every device answers.
constexpr char kReadyLine[] = "devices ready";
constexpr int kStopWaitMs = 3000;
constexpr int kOutputKept = 4000;  // characters

QString PathText(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

}  // namespace

TDemoSiteSetup InstalledDemoSetup() {
  TDemoSiteSetup setup;
  setup.Simulator = PathText(AppPath().ExeDir / "kvz-devsim");
  setup.Project = PathText(AppPath().DataDir / "examples" / "Demo.pf");
  setup.Firmware = PathText(AppPath().DataDir / "examples" / "DemoFirmware.zip");
  setup.LibDir = PathText(AppPath().LibDir);
  setup.WorkDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/kv-zerevur/demo";
  return setup;
}

TDemoSite::TDemoSite(TDemoSiteSetup setup, QObject* parent) : QObject(parent), FSetup(std::move(setup)) {
  FProcess.setProcessChannelMode(QProcess::MergedChannels);
  // Should the program end without stopping it (a crash), the simulator ends too instead of holding the
  // demo addresses.
  FProcess.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  connect(&FProcess, &QProcess::finished, this, &TDemoSite::ProcessFinished);
  connect(&FProcess, &QProcess::readyRead, this, &TDemoSite::TakeOutput);
}

TDemoSite::~TDemoSite() {
  Stop();
}

QString TDemoSite::ProjectCopy() const {
  return QDir(FSetup.WorkDir).filePath(QFileInfo(FSetup.Project).fileName());
}

// Every start begins from the shipped project, so the demo site is the same each time.
bool TDemoSite::CopyProject() {
  const QString copy = ProjectCopy();
  if (!QDir().mkpath(FSetup.WorkDir)) {
    FError = Tx("DM_ERR_DemoFolder") + " " + FSetup.WorkDir;
    return false;
  }
  QFile::remove(copy);
  if (!QFile::copy(FSetup.Project, copy)) {
    FError = Tx("DM_ERR_DemoCopy") + " " + FSetup.Project + " -> " + copy;
    return false;
  }
  // The shipped file may be read-only; its copy is the user's to change.
  QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
  return true;
}

bool TDemoSite::Start() {
  FError.clear();
  FDiscoveryProblem.clear();
  if (!CopyProject()) return false;
  if (StartSimulator(true)) return true;
  if (FProcess.error() == QProcess::FailedToStart) return false;
  // Without multicast on the loopback network the simulator cannot answer discovery; its devices still
  // answer everything else.
  const QString discoveryError = FError;
  if (!StartSimulator(false)) return false;
  FDiscoveryProblem = discoveryError;
  return true;
}

bool TDemoSite::StartSimulator(bool discovery) {
  QStringList arguments{"--project", ProjectCopy(), "--lib", FSetup.LibDir};
  if (!FSetup.Firmware.isEmpty()) arguments << "--firmware" << FSetup.Firmware;
  if (discovery) arguments << "--discovery";
  FReady = false;
  FOutput.clear();
  FProcess.start(FSetup.Simulator, arguments);
  if (!FProcess.waitForStarted(FSetup.StartTimeoutMs)) {
    FError = FSetup.Simulator + ": " + FProcess.errorString();
    return false;
  }
  QElapsedTimer clock;
  clock.start();
  // Each wait hands what arrived to TakeOutput.
  while (!FOutput.contains(kReadyLine) && FProcess.state() == QProcess::Running &&
         clock.elapsed() < FSetup.StartTimeoutMs)
    FProcess.waitForReadyRead(static_cast<int>(FSetup.StartTimeoutMs - clock.elapsed()));
  if (FOutput.contains(kReadyLine)) {
    FReady = true;
    FOutput.clear();  // from now on only what tells why it might end
    return true;
  }
  FProcess.kill();
  FProcess.waitForFinished(kStopWaitMs);
  TakeOutput();
  FError = FOutput.trimmed().isEmpty() ? FSetup.Simulator + ": " + FProcess.errorString() : FOutput.trimmed();
  return false;
}

// Keeps the end of what the simulator says, for the report of a failed start or of its end.
void TDemoSite::TakeOutput() {
  FOutput = (FOutput + QString::fromLocal8Bit(FProcess.readAll())).right(kOutputKept);
}

void TDemoSite::Stop() {
  if (!IsRunning()) return;
  FReady = false;
  FProcess.terminate();
  if (!FProcess.waitForFinished(kStopWaitMs)) {
    FProcess.kill();
    FProcess.waitForFinished(kStopWaitMs);
  }
}

void TDemoSite::ProcessFinished(int exitCode, QProcess::ExitStatus status) {
  if (!FReady) return;  // a start that failed, or a stop that was asked for
  FReady = false;
  QString reason = status == QProcess::CrashExit ? FProcess.errorString()
                                                 : Tx("DM_TIP_ExitCode") + " " + QString::number(exitCode);
  TakeOutput();
  if (!FOutput.trimmed().isEmpty()) reason += "\n" + FOutput.trimmed();
  emit SimulatorStopped(reason);
}

bool OpenDemoSite(TDM_MainForm& form, TDemoSite& site) {
  if (!site.Start()) {
    RunAction([&] { ShowError(Tx("DM_ERR_SimulatorStart") + "\n" + site.Error()); });
    return false;
  }
  QObject::connect(&site, &TDemoSite::SimulatorStopped, &form, [](const QString& reason) {
    RunAction([&] { ShowError(Tx("DM_ERR_SimulatorStopped") + "\n" + reason); });
  });
  SetDiscoveryUnavailable(!site.DiscoveryProblem().isEmpty());
  form.SetSimulated(true);
  form.OpenProjectFile(site.ProjectCopy());
  return true;
}

}  // namespace kvz::ui
