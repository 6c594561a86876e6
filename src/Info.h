// The about box.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

using namespace vcl;

class TInfoDlg : public TForm {
    Q_OBJECT
  public:
    TInfoDlg();

    TLabel* Label10;
    TLabel* Label4;
    TLabel* Label5;
    TLabel* Label6;
    TLabel* Label7;
    TImage* Image1;
    TLabel* Label2;
    TGroupBox* GroupBox1;
    TLabel* MessageLabel;
    TButton* OkButton;

    void FormCreate();
    void OkButtonClick();

  protected:
    void showEvent(QShowEvent* event) override;
};

extern TInfoDlg* InfoDlg;
