// The form as the system shows it: laid out for the screen's resolution, and minimised and
// restored with the application's window, which carries the taskbar button.
#include "forms/Form.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "forms/Application.h"

namespace {

constexpr forms::TFormDesign kDesign{"TFormTest", "Form test", 10, 20, 300, 150, nullptr, false};

class TTestForm : public forms::TForm {
 public:
  TTestForm() : TForm(kDesign) {
    Loaded([](forms::TObject*) {});
  }
};

SIZE ClientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return {client.right - client.left, client.bottom - client.top};
}

int FontHeight(const forms::TForm& form) {
  LOGFONTA font{};
  GetObjectA(form.Font(), sizeof font, &font);
  return font.lfHeight;
}

class FormScaling : public ::testing::Test {
 protected:
  void TearDown() override { forms::SetDpiSource(nullptr); }
};

TEST_F(FormScaling, AtTheDesignResolutionNothingIsScaled) {
  forms::SetDpiSource([] { return 96; });
  TTestForm form;
  const SIZE client = ClientSize(form.Handle());
  EXPECT_EQ(client.cx, 300);
  EXPECT_EQ(client.cy, 150);
  EXPECT_EQ(FontHeight(form), -11);
}

TEST_F(FormScaling, AtTwiceTheResolutionTheFontAndTheLayoutGrowWithTheText) {
  forms::SetDpiSource([] { return 96; });
  const SIZE design = ClientSize(TTestForm().Handle());
  forms::SetDpiSource([] { return 192; });
  TTestForm form;
  EXPECT_EQ(FontHeight(form), -22);
  const SIZE client = ClientSize(form.Handle());
  // Scaled by the text height the larger font has, which is about twice the design's.
  EXPECT_GT(client.cx, design.cx * 3 / 2);
  EXPECT_LT(client.cx, design.cx * 5 / 2);
  // One factor for both directions: the proportions stay.
  EXPECT_NEAR(static_cast<double>(client.cx) / client.cy,
              static_cast<double>(design.cx) / design.cy, 0.02);
}

TEST_F(FormScaling, AResolutionTheSystemCannotTellCountsAsTheDesigns) {
  forms::SetDpiSource([] { return 0; });
  TTestForm form;
  EXPECT_EQ(ClientSize(form.Handle()).cx, 300);
  EXPECT_EQ(FontHeight(form), -11);
}

TEST(FormMinimize, GoesThroughTheApplicationWindowAndRestoresWithIt) {
  forms::Application.Initialize();
  HWND app = forms::Application.Handle();
  ASSERT_TRUE(app);
  TTestForm form;
  ASSERT_EQ(GetWindow(form.Handle(), GW_OWNER), app);
  forms::Application.SetMainForm(&form);
  SetWindowPos(app, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  form.Show(SW_SHOWNORMAL);
  forms::Application.ProcessMessages();
  ASSERT_TRUE(IsWindowVisible(form.Handle()));

  // The form's minimise button: the application is minimised, the form hidden with it.
  SendMessageA(form.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  forms::Application.ProcessMessages();
  EXPECT_TRUE(IsIconic(app));
  EXPECT_FALSE(IsWindowVisible(form.Handle()));
  EXPECT_FALSE(IsIconic(form.Handle()));  // the form itself is never minimised

  // The taskbar button restores the application, and the form comes back as it was.
  SendMessageA(app, WM_SYSCOMMAND, SC_RESTORE, 0);
  forms::Application.ProcessMessages();
  EXPECT_FALSE(IsIconic(app));
  EXPECT_TRUE(IsWindowVisible(form.Handle()));
  const SIZE client = ClientSize(form.Handle());
  EXPECT_GT(client.cx, 0);
  forms::Application.SetMainForm(nullptr);
}

}  // namespace
