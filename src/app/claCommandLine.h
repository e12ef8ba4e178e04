#pragma once

#include <QString>
#include <QStringList>

// The program without a window, for scripts and scheduled jobs: a project's site built into a
// folder, or published to the project's remembered target, with the build and publish code of
// the document window. Progress and every message go to stderr; the exit status is 0 only when
// the site was built or published whole.
namespace claCommandLine {

// The environment variable a publish takes the password from; without it, the keychain's entry
// of the remembered server and user. A password never travels on the command line, where every
// user of the computer could read it.
inline constexpr char kPasswordVariable[] = "SOLVANTO_PUBLISH_PASSWORD";
// The environment variable an SFTP publish takes the passphrase of a locked SSH key from; without
// it such a key ends the run (nobody is asked, not even on a terminal).
inline constexpr char kPassphraseVariable[] = "SOLVANTO_SSH_KEY_PASSPHRASE";

// Exit statuses besides 0.
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;
// Published, but the server refused to remove the server check file (it tells anyone the PHP
// version); the next publish removes it.
inline constexpr int kProbeLeft = 3;
// A publish stopped by SIGINT or SIGTERM ends with 128 and the signal's number (130, 143).

// Printed for every window that --build or --publish makes: a run without a display has none, so
// the line names a fault of the program (the run goes on, the window refused when it shows).
inline constexpr char kWindowMade[] = "A window was made in a run that shows none.";

struct Request {
  enum class Mode { Window, Help, Version, Build, Publish, Usage };
  Mode mode = Mode::Window;
  QString project;  // Build, Publish
  QString folder;   // Build
  // Usage: what is wrong with the arguments, as the language table's key (the table is read
  // only once a run has an application object) and the text it names (an unknown option).
  QString problemKey;
  QString problemArgument;
};

// Reads the arguments (the program's name first). Only a first argument of "--build",
// "--publish", "--help" or "--version" asks for the command line; everything else is the
// window's (files, and Qt's own options), except an option nobody knows, which asks for the usage.
Request Parse(const QStringList& arguments);
// The first argument that starts with "-", is no file, no option of Qt's and comes before "--";
// empty when there is none.
QString UnknownOption(const QStringList& arguments);
QStringList Arguments(int argc, char** argv);
// The help text fits a terminal of kHelpWidth columns, its descriptions in one column.
inline constexpr int kHelpWidth = 80;
QString HelpText(const QString& program);
// "Solvanto" and the program's version, on one line.
QString VersionText();

// Runs a request other than Window with an application object of its own on the offscreen
// platform; answers the exit status.
int Run(int& argc, char** argv, const Request& request);

}  // namespace claCommandLine
