// The names a publish leaves on the server are a contract with every site published before: the
// next run reads the manifest under its old name and removes a probe an earlier run left.
#include "claServerFileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

TEST(ServerFileNames, AreTheNamesServersAlreadyHold) {
  // A rename here would leave every published site's manifest unread and its probe on the server.
  EXPECT_EQ(QString(claServerFileNames::kManifest), QStringLiteral("solvanto_info.txt"));
  EXPECT_EQ(QString(claServerFileNames::kUpdatingManifest), QStringLiteral("solvanto_info_updating.txt"));
  EXPECT_EQ(QString(claServerFileNames::kServerCheck), QStringLiteral("solvantoServerCheck.php"));
  EXPECT_EQ(QString(claServerFileNames::kServerCheckStem + claServerFileNames::kServerCheckSuffix),
            QString(claServerFileNames::kServerCheck));
}

TEST(ServerFileNames, TheProbeTemplateOfTheDataFolderCarriesTheProbesName) {
  EXPECT_TRUE(QFileInfo(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER)).filePath(claServerFileNames::kServerCheck)).isFile());
}
