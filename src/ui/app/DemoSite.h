#pragma once

// The demo site: the devices of the demo project played by the device simulator (kvz-devsim), run as a
// child process on the loopback network, and a fresh copy of the demo project in the user's data folder,
// so that the shipped example is never overwritten. The program's engines are bound to 127.0.0.1 while
// the devices answer on the project's loopback addresses.

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kvz::ui {

struct TDemoSiteSetup {
  QString Simulator;  // the kvz-devsim program
  QString Project;    // the shipped demo project
  QString LibDir;     // the device library the devices take their types and values from
  QString Firmware;   // a firmware package the devices install; empty: none
  QString WorkDir;    // where the project copy goes
  int StartTimeoutMs = 10000;
};

// The setup of this installation: the programs beside the executable, the data folder's examples/.
TDemoSiteSetup InstalledDemoSetup();

// The engines' address on the loopback network of the demo site.
inline constexpr char kDemoBindAddress[] = "127.0.0.1";

class TDemoSite : public QObject {
  Q_OBJECT
 public:
  explicit TDemoSite(TDemoSiteSetup setup, QObject* parent = nullptr);
  ~TDemoSite() override;

  // Copies the demo project and starts the simulator, waiting until its devices are ready. False, with
  // Error() naming the problem, when either fails; nothing is left running then.
  bool Start();
  // Ends the simulator; it does not count as stopping on its own.
  void Stop();

  bool IsRunning() const { return FProcess.state() != QProcess::NotRunning; }
  qint64 ProcessId() const { return FProcess.processId(); }
  QString ProjectCopy() const;
  QString Error() const { return FError; }
  // Why the simulated devices do not answer discovery, or empty text when they do.
  QString DiscoveryProblem() const { return FDiscoveryProblem; }

 signals:
  // The simulator ended without being asked to; `reason` says how.
  void SimulatorStopped(const QString& reason);

 private:
  bool CopyProject();
  bool StartSimulator(bool discovery);
  void TakeOutput();
  void ProcessFinished(int exitCode, QProcess::ExitStatus status);

  TDemoSiteSetup FSetup;
  QProcess FProcess;
  QString FError;
  QString FDiscoveryProblem;
  QString FOutput;
  bool FReady = false;  // started and not asked to stop: an end now is reported
};

class TDM_MainForm;

// Starts the demo site for the main window: marks the window as working with simulated devices and opens
// the project copy. A simulator that cannot start, or stops later, is reported in a message box.
bool OpenDemoSite(TDM_MainForm& form, TDemoSite& site);

}  // namespace kvz::ui
