// Every input kept under fuzz/ goes through the entry its fuzz target calls: the seeds, and each
// input that ever broke a reader. Under the sanitizer build a fault among them stops the run.
#include "FuzzEntries.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
class FuzzCorpusReplay : public ::testing::TestWithParam<claFuzz::Target> {};

QFileInfoList Inputs(const char* kind, const char* target) {
  return QDir(QStringLiteral(SOLVANTO_FUZZ_DIR "/%1/%2").arg(QLatin1String(kind), QLatin1String(target)))
      .entryInfoList(QDir::Files, QDir::Name);
}
}  // namespace

TEST_P(FuzzCorpusReplay, EveryKeptInputIsReadOrRefusedWithoutFault) {
  const claFuzz::Target& target = GetParam();
  const QFileInfoList seeds = Inputs("corpus", target.name);
  EXPECT_GE(seeds.size(), 2) << "the seeds of " << target.name << " are missing";
  for (const QFileInfoList& inputs : {seeds, Inputs("crashes", target.name)}) {
    for (const QFileInfo& input : inputs) {
      QFile file(input.filePath());
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << input.filePath().toStdString();
      const QByteArray bytes = file.readAll();
      EXPECT_NO_THROW(claFuzz::RunFuzzInput(target.entry, bytes)) << input.filePath().toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzCorpusReplay, ::testing::ValuesIn(claFuzz::Targets()),
                         [](const ::testing::TestParamInfo<claFuzz::Target>& info) {
                           return std::string(info.param.name);
                         });
