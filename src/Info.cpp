#include "Info.h"

#include "platform/Graphics.h"

TInfoDlg* InfoDlg = nullptr;

TInfoDlg::TInfoDlg() : TForm("InfoDlg") {
    SetCaption("Zephorinについて");
    SetClientSize(387, 198);
    SetBorderIcons(biSystemMenu);
    MessageLabel = new TLabel(this, "MessageLabel", {18, 18, 345, 29});
    OkButton = new TButton(this, "OkButton", {140, 170, 105, 21}, "OK");
    OnCreate = [this] { FormCreate(); };
    OkButton->OnClick = [this] { OkButtonClick(); };
}

void TInfoDlg::FormCreate() {
    MessageLabel->SetCaption(
        "ＭＯＲＤＩに引き続き小さなプログラムをつくってみました．"
        "あなたのデスクトップのお友達になれるかな？");
}

void TInfoDlg::OkButtonClick() {
    Close();
}
