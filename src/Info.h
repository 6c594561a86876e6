// The about box.
#pragma once

#include "platform/widgets/Controls.h"
#include "platform/widgets/Forms.h"

class TInfoDlg : public vcl::TForm {
    Q_OBJECT
  public:
    TInfoDlg();

    // Null until the constructor builds the layout, whose rows point these members at their
    // widgets; a member renamed here must be renamed in its row too.
    vcl::TLabel* Label10 = nullptr;
    vcl::TLabel* Label4 = nullptr;
    vcl::TLabel* Label5 = nullptr;
    vcl::TLabel* Label6 = nullptr;
    vcl::TLabel* Label7 = nullptr;
    vcl::TImage* Image1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TGroupBox* GroupBox1 = nullptr;
    vcl::TLabel* MessageLabel = nullptr;
    vcl::TButton* OkButton = nullptr;

    void FormCreate();
    void OkButtonClick();

  protected:
    // Runs the base handler first, then moves the focus.
    void showEvent(QShowEvent* event) override;
};

extern TInfoDlg* InfoDlg;
