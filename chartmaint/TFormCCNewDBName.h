#pragma once
// The name of a new S-57 database: "(S57" [typed name] ")". Ok (1) is offered only with a
// name typed; Cancel is 2.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TFormCCNewDBName : public QDialog {
    Q_OBJECT
public:
    explicit TFormCCNewDBName(QWidget* parent = nullptr);
    QString Name() const;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    QLineEdit* EditNewDBName = nullptr;
    QPushButton* BtnOk = nullptr;
};
