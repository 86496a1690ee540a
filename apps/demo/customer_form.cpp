/*
 * Builds the sample form's components in code and wires them together: the database feeds the
 * query QKunden and the table TAuftraege, each dataset feeds a data source and a grid, each gets
 * its own TSpaltwerk binding, and each grid gets a TColorSpaltwerk tied to that grid and that
 * binding. OpenDataSets and CloseDataSets open and close both datasets, in opposite order.
 * DataSetNamed finds one of the two by name, ignoring letter case.
 */
#include "customer_form.h"

#include "vcl/sysutils.h"

namespace demo {

namespace {
// Creates a T with the given owner and sets its component name, which DataSetNamed and the
// editor's dataset keys such as "FormKunden.QKunden" rely on.
template <class T>
T* Place(vcl::TComponent* owner, const char* name) {
    auto* component = new T(owner);
    component->SetName(name);
    return component;
}
}  // namespace

TKundenForm::TKundenForm(vcl::TComponent* owner, const std::string& databasePath) : vcl::TForm(owner) {
    SetName("FormKunden");
    SetCaption("Kunden und Auftr\xE4ge");

    Store = Place<spaltwerk::TMainSpaltwerk>(this, "MainSpaltwerk1");
    Store->FileName = kSettingsFileName;

    Database = Place<vcl::TDatabase>(this, "Database1");
    // The database is opened here, before the query and table are bound to it.
    Database->Open(databasePath);

    QKunden = Place<vcl::TQuery>(this, "QKunden");
    QKunden->SetDatabase(Database);
    QKunden->SetSQL(
        "SELECT KDNR, NAME, VORNAME, PLZ, ORT, UMSATZ, KUNDE_SEIT, AKTIV FROM KUNDEN ORDER BY KDNR");
    TAuftraege = Place<vcl::TTable>(this, "TAuftraege");
    TAuftraege->SetDatabase(Database);
    TAuftraege->SetTableName("AUFTRAEGE");

    DSKunden = Place<vcl::TDataSource>(this, "DSKunden");
    DSKunden->SetDataSet(QKunden);
    DSAuftraege = Place<vcl::TDataSource>(this, "DSAuftraege");
    DSAuftraege->SetDataSet(TAuftraege);

    GridKunden = Place<vcl::TDBGrid>(this, "GridKunden");
    GridKunden->SetDataSource(DSKunden);
    GridAuftraege = Place<vcl::TDBGrid>(this, "GridAuftraege");
    GridAuftraege->SetDataSource(DSAuftraege);

    SpaltwerkKunden = Place<spaltwerk::TSpaltwerk>(this, "SpaltwerkKunden");
    SpaltwerkKunden->SetDataSet(QKunden);
    SpaltwerkAuftraege = Place<spaltwerk::TSpaltwerk>(this, "SpaltwerkAuftraege");
    SpaltwerkAuftraege->SetDataSet(TAuftraege);

    ColorKunden = Place<spaltwerk::TColorSpaltwerk>(this, "ColorKunden");
    // Each colour component gets the grid and the binding of the same dataset: customers with
    // customers, orders with orders.
    ColorKunden->SETDBG(GridKunden);
    ColorKunden->SETFST(SpaltwerkKunden);
    ColorAuftraege = Place<spaltwerk::TColorSpaltwerk>(this, "ColorAuftraege");
    ColorAuftraege->SETDBG(GridAuftraege);
    ColorAuftraege->SETFST(SpaltwerkAuftraege);
}

void TKundenForm::OpenDataSets() {
    QKunden->Open();
    TAuftraege->Open();
}

void TKundenForm::CloseDataSets() {
    // Closes in the reverse order of OpenDataSets.
    TAuftraege->Close();
    QKunden->Close();
}

vcl::TDBDataSet* TKundenForm::DataSetNamed(const std::string& name) const {
    // Both sides are upper-cased, so "qkunden" finds QKunden; any name other than the two
    // datasets' names gives null.
    const std::string wanted = vcl::UpperCase(name);
    for (vcl::TDBDataSet* ds : {static_cast<vcl::TDBDataSet*>(QKunden), static_cast<vcl::TDBDataSet*>(TAuftraege)})
        if (vcl::UpperCase(ds->Name()) == wanted) return ds;
    return nullptr;
}

}  // namespace demo
