// The about box.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

class TInfoDlg : public vcl::TForm {
    Q_OBJECT
  public:
    TInfoDlg();

    vcl::TLabel* Label10;
    vcl::TLabel* Label4;
    vcl::TLabel* Label5;
    vcl::TLabel* Label6;
    vcl::TLabel* Label7;
    vcl::TImage* Image1;
    vcl::TLabel* Label2;
    vcl::TGroupBox* GroupBox1;
    vcl::TLabel* MessageLabel;
    vcl::TButton* OkButton;

    void FormCreate();
    void OkButtonClick();

  protected:
    void showEvent(QShowEvent* event) override;
};

extern TInfoDlg* InfoDlg;
