/*
 * Checks that the desktop shell refuses missing documents, that a TRecordingShell records calls
 * and fixes their result, and that SetExecutableVersion overrides what GetExecutableVersion
 * reports until nullptr restores the built version.
 */
#include <gtest/gtest.h>

#include "framework/ui/Shell.h"

// ---- Documents and version --------------------------------------------------------------------------------

TEST(Shell, DesktopRefusesMissingDocumentsAndVersionIsTheBuilds) {
  EXPECT_FALSE(GetShellService()->OpenDocument("/no/such/dorvik.pdf"));
  EXPECT_FALSE(GetShellService()->OpenInEditor("/no/such/history.txt"));
  {
    // While shell exists, the Shell* calls go to it. Result false makes each call fail, and Calls
    // keeps both calls in order.
    TRecordingShell shell;
    shell.Result = false;
    EXPECT_FALSE(ShellOpenUrl("http://example.org"));
    EXPECT_TRUE(ShellOpenDocument("/x/dorvik.pdf") == false && shell.Calls().size() == 2);
    EXPECT_EQ(shell.Calls()[0].Kind, TRecordingShell::skUrl);
  }
  TExecutableVersion built = GetExecutableVersion();
  EXPECT_TRUE(built.HasVersion);
  EXPECT_FALSE(built.InternalName.empty());
  TExecutableVersion none;
  SetExecutableVersion(&none);
  EXPECT_FALSE(GetExecutableVersion().HasVersion);
  TExecutableVersion v{true, 1, 2, 3, 4, "Registers"};
  SetExecutableVersion(&v);
  EXPECT_EQ(GetExecutableVersion().Build, 4);
  // nullptr drops the override, so the build's own version comes back.
  SetExecutableVersion(nullptr);
  EXPECT_EQ(GetExecutableVersion().InternalName, built.InternalName);
}
