/*
 * Draws themed control parts with the application's Qt widget style by turning a part and a state
 * into a button style option and a style primitive. ThemeServices hands out one shared instance.
 * SetThemesEnabled stores the switch and calls SetSysColors with no entries, so a change repaints
 * the way a colour-scheme change does. DrawElement draws only when it has a painter, a non-empty
 * rectangle and a QApplication.
 */
#include "framework/ui/Themes.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "framework/ui/Graphics.h"
#include "framework/ui/QtBackend.h"

// A function-local static, made on the first call and the same object on every later call.
TThemeServices* ThemeServices() {
  static TThemeServices services;
  return &services;
}

bool TThemeServices::ThemesAvailable() const {
  // True only when the application object is a QApplication (widgets and their style exist), not a
  // bare core or GUI application.
  return qobject_cast<QApplication*>(QCoreApplication::instance());
}

void TThemeServices::SetThemesEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  SetSysColors(0, nullptr, nullptr);
}

namespace {

// Disabled leaves State_Enabled out, hot adds MouseOver, and pressed is Sunken while every other
// state is Raised.
QStyle::State StateFlags(TThemedState state) {
  QStyle::State flags = state == tsDisabled ? QStyle::State_None : QStyle::State_Enabled;
  if (state == tsHot) flags |= QStyle::State_MouseOver;
  flags |= state == tsPressed ? QStyle::State_Sunken : QStyle::State_Raised;
  return flags;
}

}  // namespace

void TThemeServices::DrawElement(HDC DC, TThemedPart Part, TThemedState State, const TRect& Rect,
                                 TCheckBoxState Check) const {
  QPainter* p = DC ? DC->P() : nullptr;
  if (!p || Rect.Width() <= 0 || Rect.Height() <= 0 || !ThemesAvailable()) return;
  QStyle* style = QApplication::style();
  QStyleOptionButton opt;
  opt.rect = qtui::ToQ(Rect);
  opt.palette = QApplication::palette();
  opt.state = StateFlags(State);
  if (State == tsDisabled) opt.palette.setCurrentColorGroup(QPalette::Disabled);
  // The painter's state is saved so that the antialiasing change and whatever the style sets do
  // not carry over to later drawing on DC.
  p->save();
  p->setRenderHint(QPainter::Antialiasing, false);
  switch (Part) {
    case tpCheckBox:
      // The check box drops Raised and carries its check: cbChecked maps to On, cbGrayed to
      // NoChange, and anything else to Off.
      opt.state &= ~QStyle::State_Raised;
      opt.state |= Check == cbChecked  ? QStyle::State_On
                   : Check == cbGrayed ? QStyle::State_NoChange
                                       : QStyle::State_Off;
      style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, p);
      break;
    case tpPushButton:
      style->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, p);
      break;
    case tpToolBarButton:
      // A tool-bar button shows its panel only under the mouse or pressed.
      if (State == tsHot || State == tsPressed)
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, p);
      else
        p->fillRect(opt.rect, opt.palette.color(QPalette::Button));
      break;
    case tpComboDropDown:
    case tpSpinUp:
    case tpSpinDown: {
      // A button face with the style's arrow, pointing down (drop-down, lower spin) or up.
      style->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, p);
      QStyleOption arrow = opt;
      // The arrow is inset on each edge by a fifth of the shorter side. A 16×20 face gives inset 3
      // and a 10×14 arrow box, moved 1 px right and down while pressed.
      const int inset = std::min(opt.rect.width(), opt.rect.height()) / 5;
      arrow.rect = opt.rect.adjusted(inset, inset, -inset, -inset);
      if (State == tsPressed) arrow.rect.translate(1, 1);
      style->drawPrimitive(Part == tpSpinUp ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                           &arrow, p);
      break;
    }
  }
  p->restore();
  DC->AfterDraw();
}
