/*
 * Opens the main window through the fixture and checks its About window: when it is shown, how it
 * closes and which pages its pictures open. Each test calls Open first and then looks TAbout up
 * among the main window's children, since it is created hidden along with that window. Page
 * addresses are read from dialogs_ and compared with LoadAboutLinks().
 */
#include "gui_fixture.h"

#include "app/about_form.h"

namespace jz::test {
namespace {

class AboutTest : public TWindowFixture {
 protected:
  // EXPECT_EQ does not end the test, so a wrong count is reported and the first window found is
  // still returned. Null comes back only when there is none.
  TAbout* AboutWindow() const {
    const QList<TAbout*> all = form_->findChildren<TAbout*>();
    EXPECT_EQ(all.size(), 1);
    return all.isEmpty() ? nullptr : all.first();
  }
};

TEST_F(AboutTest, ShownOnceWithoutBlockingAndHiddenByOk) {
  Open({});
  TAbout* about = AboutWindow();
  ASSERT_NE(about, nullptr);
  EXPECT_FALSE(about->isVisible()) << "created hidden with the main window";
  EXPECT_EQ(about->windowTitle(), QStringLiteral("About Jacketizer"));
  EXPECT_EQ(about->size(), QSize(427, 374));
  // Equal minimum and maximum sizes keep the user from resizing the window.
  EXPECT_EQ(about->minimumSize(), about->maximumSize());

  Trigger("MM_About");
  Trigger("MM_About");
  EXPECT_EQ(form_->findChildren<TAbout*>().size(), 1) << "one About window, not two";
  EXPECT_TRUE(about->isVisible());
  EXPECT_FALSE(about->isModal());
  EXPECT_TRUE(form_->isEnabled());

  auto* ok = about->findChild<QPushButton*>(QStringLiteral("BtnOK"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), QStringLiteral("Ok"));
  EXPECT_TRUE(ok->isDefault());
  MouseClick(ok);
  EXPECT_FALSE(about->isVisible());
  EXPECT_EQ(AboutWindow(), about) << "closing only hides it";

  Trigger("MM_About");
  EXPECT_TRUE(about->isVisible());
}

TEST_F(AboutTest, EnterAndEscapeCloseIt) {
  Open({});
  // Both keys act on the same window, so the second pass also shows that it opens again after
  // Escape.
  for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
    Trigger("MM_About");
    TAbout* about = AboutWindow();
    ASSERT_TRUE(about->isVisible());
    KeyClick(about, key);
    EXPECT_FALSE(about->isVisible()) << key;
  }
}

TEST_F(AboutTest, PicturesOpenTheTwoPages) {
  Open({});
  Trigger("MM_About");
  TAbout* about = AboutWindow();
  auto* icon = about->findChild<TImageView*>(QStringLiteral("Image1"));
  auto* service = about->findChild<TImageView*>(QStringLiteral("Image2"));
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(icon->HasPicture());
  EXPECT_EQ(icon->Image().pixelColor(0, 0).alpha(), 0) << "transparent background";
  EXPECT_EQ(icon->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(service->cursor().shape(), Qt::PointingHandCursor);
  MouseClick(service);
  ASSERT_EQ(dialogs_.OpenedUrls.size(), 1u);
  EXPECT_EQ(dialogs_.OpenedUrls[0], LoadAboutLinks().ServicePage);
  MouseClick(icon);
  ASSERT_EQ(dialogs_.OpenedUrls.size(), 2u);
  EXPECT_EQ(dialogs_.OpenedUrls[1], LoadAboutLinks().MakerPage);
  EXPECT_TRUE(about->isVisible());
}

}  // namespace
}  // namespace jz::test
