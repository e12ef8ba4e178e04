#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <gtest/gtest.h>

TEST(PropertyStore, KeysCompareWithoutCase) {
  claDynamicVariables d;
  d.Assign(u"MaxFilenameLength", qint64(255));
  EXPECT_EQ(d.GetInt(u"MaxFileNameLength"), 255);
  d.Assign(u"Id", qint64(4));
  d.SetDefault(u"ID", qint64(9));
  EXPECT_EQ(d.GetInt(u"id"), 4);
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(d.Key(0), QStringLiteral("MaxFilenameLength"));
  EXPECT_THROW(d.Value(u"Missing"), claKeyNotFoundException);
}
