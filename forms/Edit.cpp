/*
 * Creates the system's edit control as a sunken tab stop that scrolls sideways while typing.
 */
#include "forms/Edit.h"

namespace forms {

TEdit::TEdit(TWinContainer* parent, const TBounds& designBounds) : TControl(parent, designBounds) {
  CreateHandle("Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
               false);
}

}  // namespace forms
