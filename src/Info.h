// The about box.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

using namespace vcl;

class TInfoDlg : public TForm {
    Q_OBJECT
  public:
    TInfoDlg();

    TLabel* MessageLabel;
    TButton* OkButton;

    void FormCreate();
    void OkButtonClick();
};

extern TInfoDlg* InfoDlg;
