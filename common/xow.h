#pragma once
// Exchange objects: a small model of the ERP's records (contractors with
// their addresses, representatives, attributes and receivers; trade-document
// items; the parts of a service order). Every field is the Qt property of
// its name, in the order the objects are exchanged, so the JSON conversions
// (common/conversions.h) reach a field by its name.
//
// The contractor classes read a contractor from the ERP's session and write
// one back as a new or changed record. The writing operations never throw:
// they answer 0 and a status text ("000 ..." on success), and leave the
// session as it was before the call.
//
// Ownership: an object owns its addresses and lists; a list owns its items.
#include "platform/erp/oledecimal.h"  // TCurrency: whole ten-thousandths

#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace erp {
class Session;
class BusinessObject;
class ErpObject;
}  // namespace erp

// A list of exchange objects as the conversions see it: items by index.
class TxowListBase {
public:
    virtual ~TxowListBase() = default;
    virtual int Count() const = 0;
    virtual QObject* At(int i) const = 0;
    virtual void Clear() = 0;
    // The class of the items.
    virtual const QMetaObject* ItemClass() const = 0;
};

// A list that owns its items and frees them with itself.
template <class T>
class TxowList final : public TxowListBase {
public:
    TxowList() = default;
    TxowList(const TxowList&) = delete;
    TxowList& operator=(const TxowList&) = delete;

    int Count() const override { return int(items_.size()); }
    T* At(int i) const override { return items_.at(size_t(i)).get(); }
    void Clear() override { items_.clear(); }
    const QMetaObject* ItemClass() const override { return &T::staticMetaObject; }

    // Appends the item (the list takes it) and answers it.
    T* Add(std::unique_ptr<T> item)
    {
        items_.push_back(std::move(item));
        return items_.back().get();
    }
    T* Add() { return Add(std::make_unique<T>()); }
    // Takes the other list's items in place of its own.
    void TakeFrom(TxowList& other)
    {
        items_ = std::move(other.items_);
        other.items_.clear();
    }

private:
    std::vector<std::unique_ptr<T>> items_;
};

// The base class of the exchange objects; no fields.
class Txow : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE explicit Txow(QObject* parent = nullptr) : QObject(parent) {}
};

class TxowAtrybut : public Txow {
    Q_OBJECT
    Q_PROPERTY(int DeAId MEMBER DeAId)
    Q_PROPERTY(QString Kod MEMBER Kod)
    Q_PROPERTY(QString Wartosc MEMBER Wartosc)
public:
    Q_INVOKABLE explicit TxowAtrybut(QObject* parent = nullptr) : Txow(parent) {}
    int DeAId = 0;
    QString Kod;
    QString Wartosc;
};

class TxowAdres : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Zagraniczny MEMBER Zagraniczny)
    Q_PROPERTY(QString KodPocztowy MEMBER KodPocztowy)
    Q_PROPERTY(QString Kraj MEMBER Kraj)
    Q_PROPERTY(QString Ulica MEMBER Ulica)
    Q_PROPERTY(QString Miasto MEMBER Miasto)
    Q_PROPERTY(QString Powiat MEMBER Powiat)
    Q_PROPERTY(QString Gmina MEMBER Gmina)
    Q_PROPERTY(QString Wojewodztwo MEMBER Wojewodztwo)
    Q_PROPERTY(QString NrDomu MEMBER NrDomu)
    Q_PROPERTY(QString NrLokalu MEMBER NrLokalu)
    Q_PROPERTY(QString Dodatkowe MEMBER Dodatkowe)
    Q_PROPERTY(QString Poczta MEMBER Poczta)
public:
    Q_INVOKABLE explicit TxowAdres(QObject* parent = nullptr) : QObject(parent) {}
    int Zagraniczny = 0;
    QString KodPocztowy, Kraj, Ulica, Miasto, Powiat, Gmina, Wojewodztwo, NrDomu, NrLokalu, Dodatkowe, Poczta;

    // A new address object of the session ("CDN.Adres") filled from this
    // record (all but Zagraniczny); not saved.
    std::shared_ptr<erp::ErpObject> DodajNowy(const std::shared_ptr<erp::Session>& sesja) const;
};

class TxowPrzedstawiciel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString language MEMBER language)
    Q_PROPERTY(QString action MEMBER action)
    Q_PROPERTY(int Nieaktywny MEMBER Nieaktywny)
    Q_PROPERTY(int oID MEMBER oID)
    Q_PROPERTY(QString Tytul MEMBER Tytul)
    Q_PROPERTY(int Plec MEMBER Plec)
    Q_PROPERTY(QString Nazwisko MEMBER Nazwisko)
    Q_PROPERTY(TxowAdres* Adres READ Adres WRITE SetAdres)
    Q_PROPERTY(QString Adres2 MEMBER Adres2)
    Q_PROPERTY(TxowAdres* AdresKor READ AdresKor WRITE SetAdresKor)
    Q_PROPERTY(QString Telefon MEMBER Telefon)
    Q_PROPERTY(QString GSM MEMBER GSM)
    Q_PROPERTY(QString Email MEMBER Email)
    Q_PROPERTY(int Informacje MEMBER Informacje)
    Q_PROPERTY(QString KntID MEMBER KntID)
    Q_PROPERTY(int Domyslny MEMBER Domyslny)
    Q_PROPERTY(int Mailing MEMBER Mailing)
    Q_PROPERTY(QString TelefonSms MEMBER TelefonSms)
public:
    Q_INVOKABLE explicit TxowPrzedstawiciel(QObject* parent = nullptr);
    ~TxowPrzedstawiciel() override;

    QString language, action;
    int Nieaktywny = 0;
    int oID = 0;
    QString Tytul;
    int Plec = 0;
    QString Nazwisko;
    QString Adres2;
    QString Telefon, GSM, Email;
    int Informacje = 0;
    QString KntID;  // the owning contractor's id as text
    int Domyslny = 0;
    int Mailing = 0;
    QString TelefonSms;

    // The addresses (absent: null). Setting one frees the one held before
    // and takes the new one.
    TxowAdres* Adres() const { return adres_.get(); }
    TxowAdres* AdresKor() const { return adresKor_.get(); }
    void SetAdres(TxowAdres* a);
    void SetAdresKor(TxowAdres* a);
    TxowAdres* UtworzAdres();  // a new empty address in place of the one held

    // From / into the ERP's representative.
    void PobierzDane(const std::shared_ptr<erp::BusinessObject>& p);
    void KopiujDane(const std::shared_ptr<erp::BusinessObject>& p) const;
    // Adds this representative to the contractor KntID / changes the
    // representative oID of that contractor; `knt` is set to the contractor
    // loaded. Answers the representative's id, or 0 with the status text.
    int DodajNowego(const std::shared_ptr<erp::Session>& sesja, std::shared_ptr<erp::BusinessObject>& knt,
                    QString& status) const;
    int Modyfikuj(const std::shared_ptr<erp::Session>& sesja, std::shared_ptr<erp::BusinessObject>& knt,
                  QString& status) const;

private:
    std::unique_ptr<TxowAdres> adres_;
    std::unique_ptr<TxowAdres> adresKor_;
};

class TxowKontrahent : public Txow {
    Q_OBJECT
    Q_PROPERTY(QString action MEMBER action)
    Q_PROPERTY(int oID MEMBER oID)
    Q_PROPERTY(QString Akronim MEMBER Akronim)
    Q_PROPERTY(QString Nazwa1 MEMBER Nazwa1)
    Q_PROPERTY(QString Nazwa2 MEMBER Nazwa2)
    Q_PROPERTY(QString Nazwa3 MEMBER Nazwa3)
    Q_PROPERTY(QString Nip MEMBER Nip)
    Q_PROPERTY(TxowAdres* Adres READ Adres WRITE SetAdres)
    Q_PROPERTY(QString Adres2 MEMBER Adres2)
    Q_PROPERTY(TxowAdres* AdresKor READ AdresKor WRITE SetAdresKor)
    Q_PROPERTY(int MaxZwloka MEMBER MaxZwloka)
    Q_PROPERTY(QString Fax MEMBER Fax)
    Q_PROPERTY(QString Telefon MEMBER Telefon)
    Q_PROPERTY(QString Telefon2 MEMBER Telefon2)
    Q_PROPERTY(QString URL MEMBER URL)
    Q_PROPERTY(QString Email MEMBER Email)
    Q_PROPERTY(QString Opis MEMBER Opis)
    Q_PROPERTY(int Nieaktywny MEMBER Nieaktywny)
    Q_PROPERTY(int PodatekVAT MEMBER PodatekVAT)
    Q_PROPERTY(QString Grupa MEMBER Grupa)
    Q_PROPERTY(int ZakazDokumentowHaMag MEMBER ZakazDokumentowHaMag)
    Q_PROPERTY(QString KrajISO MEMBER KrajISO)
    Q_PROPERTY(int Informacje MEMBER Informacje)
    Q_PROPERTY(TxowList<TxowPrzedstawiciel>* Przedstawiciele READ Przedstawiciele WRITE SetPrzedstawiciele)
    Q_PROPERTY(TxowList<TxowAtrybut>* Atrybuty READ Atrybuty WRITE SetAtrybuty)
    Q_PROPERTY(TxowList<TxowKontrahent>* Odbiorcy READ Odbiorcy WRITE SetOdbiorcy)
    Q_PROPERTY(int OdbiorcaID MEMBER OdbiorcaID)
    Q_PROPERTY(int ZgodaNaEFaktury MEMBER ZgodaNaEFaktury)
    Q_PROPERTY(int Ceny MEMBER Ceny)
    Q_PROPERTY(QString FormaPlatnosci MEMBER FormaPlatnosci)
    Q_PROPERTY(int TerminPlat MEMBER TerminPlat)
    Q_PROPERTY(double LimitKredytu MEMBER LimitKredytu)
    Q_PROPERTY(int LimitFlag MEMBER LimitFlag)
    Q_PROPERTY(double LimitPrzeterKredytWartosc MEMBER LimitPrzeterKredytWartosc)
    Q_PROPERTY(int LimitPrzeterKredytFlag MEMBER LimitPrzeterKredytFlag)
    Q_PROPERTY(QString ImportAppID MEMBER ImportAppID)
    Q_PROPERTY(QString ImportWierszID MEMBER ImportWierszID)
public:
    Q_INVOKABLE explicit TxowKontrahent(QObject* parent = nullptr);
    ~TxowKontrahent() override;

    QString action;
    int oID = 0;
    QString Akronim, Nazwa1, Nazwa2, Nazwa3, Nip;
    QString Adres2;
    int MaxZwloka = 0;
    QString Fax, Telefon, Telefon2, URL, Email, Opis;
    int Nieaktywny = 0;
    int PodatekVAT = 0;
    QString Grupa;
    int ZakazDokumentowHaMag = 0;
    QString KrajISO;
    int Informacje = 0;
    int OdbiorcaID = 0;
    int ZgodaNaEFaktury = 0;
    int Ceny = 0;
    QString FormaPlatnosci;  // the payment form's name
    int TerminPlat = 0;
    double LimitKredytu = 0;
    int LimitFlag = 0;
    double LimitPrzeterKredytWartosc = 0;
    int LimitPrzeterKredytFlag = 0;
    QString ImportAppID, ImportWierszID;

    TxowAdres* Adres() const { return adres_.get(); }
    TxowAdres* AdresKor() const { return adresKor_.get(); }
    void SetAdres(TxowAdres* a);
    void SetAdresKor(TxowAdres* a);
    TxowAdres* UtworzAdres();
    TxowAdres* UtworzAdresKor();

    // The lists (created with the object; setting one frees the one held
    // before and takes the new one).
    TxowList<TxowPrzedstawiciel>* Przedstawiciele() const { return przedstawiciele_.get(); }
    TxowList<TxowAtrybut>* Atrybuty() const { return atrybuty_.get(); }
    TxowList<TxowKontrahent>* Odbiorcy() const { return odbiorcy_.get(); }
    void SetPrzedstawiciele(TxowList<TxowPrzedstawiciel>* l);
    void SetAtrybuty(TxowList<TxowAtrybut>* l);
    void SetOdbiorcy(TxowList<TxowKontrahent>* l);

    // Copies the ERP's contractor into this record; false when none is given.
    // With parent id 0 the contractor's receivers are read too (one level).
    bool PobierzDaneKnt(const std::shared_ptr<erp::Session>& sesja, const std::shared_ptr<erp::BusinessObject>& k,
                        int parentId);
    // The contractor oID / the contractor whose code is Akronim; false when
    // it cannot be read.
    bool PobierzDanePoID(const std::shared_ptr<erp::Session>& sesja, int parentId);
    bool PobierzDanePoAkronimie(const std::shared_ptr<erp::Session>& sesja, int parentId);
    // Copies this record into the ERP's contractor.
    void CpyKnt(const std::shared_ptr<erp::BusinessObject>& k) const;

    // Writing: `knt` is set to the contractor created or loaded. Each answers
    // the contractor's id, or 0 with the status text.
    int DodajNowego(const std::shared_ptr<erp::Session>& sesja, std::shared_ptr<erp::BusinessObject>& knt,
                    QString& status) const;
    int ModyfikujKnt(const std::shared_ptr<erp::Session>& sesja, std::shared_ptr<erp::BusinessObject>& knt,
                     QString& status) const;
    int DodajOdbiorce(const std::shared_ptr<erp::Session>& sesja, std::shared_ptr<erp::BusinessObject>& knt, int odbId,
                      bool czyUstawicJakoDomyslny, QString& status) const;

private:
    std::unique_ptr<TxowAdres> adres_;
    std::unique_ptr<TxowAdres> adresKor_;
    std::unique_ptr<TxowList<TxowPrzedstawiciel>> przedstawiciele_;
    std::unique_ptr<TxowList<TxowAtrybut>> atrybuty_;
    std::unique_ptr<TxowList<TxowKontrahent>> odbiorcy_;
};

// The country of a contractor about to be saved: an empty address country
// becomes "POLSKA" (KrajISO "PL"); a foreign country without KrajISO "PL"
// takes its code from "CDN.KrajeZG" by name (a country not found is logged
// and KrajISO stays); then Export and NumerNIP's Export from the code (0 for
// PL, 3 for the EU list, 1 otherwise) and NumerNIP.NIPKraj := the code in
// upper case. With logSteps the steps of a new contractor are logged.
void UzupelnijKrajKnt(const std::shared_ptr<erp::BusinessObject>& k, bool logSteps);

// One item of a trade or warehouse document. Amounts are kept as TCurrency;
// their fields read and write the amount as text with "." ("12.3456").
class TxowPozycjaDokHaMag : public Txow {
    Q_OBJECT
    Q_PROPERTY(int oID MEMBER oID)
    Q_PROPERTY(int Lp MEMBER Lp)
    Q_PROPERTY(int TowarID MEMBER TowarID)
    Q_PROPERTY(QString TowarKod MEMBER TowarKod)
    Q_PROPERTY(QString TowarNazwa MEMBER TowarNazwa)
    Q_PROPERTY(QString TowarOpis MEMBER TowarOpis)
    Q_PROPERTY(QString JM MEMBER JM)
    Q_PROPERTY(double IloscJM MEMBER IloscJM)
    Q_PROPERTY(int MagID MEMBER MagID)
    Q_PROPERTY(QString Cena0WD READ Cena0WDText WRITE SetCena0WDText)
    Q_PROPERTY(double Rabat MEMBER Rabat)
    Q_PROPERTY(QString CenaWWD READ CenaWWDText WRITE SetCenaWWDText)
    Q_PROPERTY(QString WartoscNettoWal READ WartoscNettoWalText WRITE SetWartoscNettoWalText)
    Q_PROPERTY(QString WartoscBruttoWal READ WartoscBruttoWalText WRITE SetWartoscBruttoWalText)
    Q_PROPERTY(QString Cena0 READ Cena0Text WRITE SetCena0Text)
    Q_PROPERTY(QString CenaW READ CenaWText WRITE SetCenaWText)
    Q_PROPERTY(QString CenaT READ CenaTText WRITE SetCenaTText)
    Q_PROPERTY(QString WartoscNetto READ WartoscNettoText WRITE SetWartoscNettoText)
    Q_PROPERTY(QString WartoscBrutto READ WartoscBruttoText WRITE SetWartoscBruttoText)
    Q_PROPERTY(TxowList<TxowAtrybut>* Atrybuty READ Atrybuty WRITE SetAtrybuty)
    Q_PROPERTY(double Roznica MEMBER Roznica)
    Q_PROPERTY(double IloscWydana MEMBER IloscWydana)
    Q_PROPERTY(QString Stawka READ StawkaText WRITE SetStawkaText)
    Q_PROPERTY(QString StawkaVAT MEMBER StawkaVAT)
    Q_PROPERTY(int Flaga MEMBER Flaga)
public:
    Q_INVOKABLE explicit TxowPozycjaDokHaMag(QObject* parent = nullptr);
    ~TxowPozycjaDokHaMag() override;

    int oID = 0, Lp = 0, TowarID = 0;
    QString TowarKod, TowarNazwa, TowarOpis, JM;
    double IloscJM = 0;
    int MagID = 0;
    TCurrency Cena0WD = 0;
    double Rabat = 0;
    TCurrency CenaWWD = 0, WartoscNettoWal = 0, WartoscBruttoWal = 0, Cena0 = 0, CenaW = 0, CenaT = 0,
              WartoscNetto = 0, WartoscBrutto = 0;
    double Roznica = 0, IloscWydana = 0;
    TCurrency Stawka = 0;
    QString StawkaVAT;
    int Flaga = 0;

    TxowList<TxowAtrybut>* Atrybuty() const { return atrybuty_.get(); }
    void SetAtrybuty(TxowList<TxowAtrybut>* l);

#define QZ_XOW_AMOUNT(F)                                                                                                \
    QString F##Text() const { return CurrencyToText(F); }                                                               \
    void Set##F##Text(const QString& t) { F = CurrencyFromText(t); }
    QZ_XOW_AMOUNT(Cena0WD)
    QZ_XOW_AMOUNT(CenaWWD)
    QZ_XOW_AMOUNT(WartoscNettoWal)
    QZ_XOW_AMOUNT(WartoscBruttoWal)
    QZ_XOW_AMOUNT(Cena0)
    QZ_XOW_AMOUNT(CenaW)
    QZ_XOW_AMOUNT(CenaT)
    QZ_XOW_AMOUNT(WartoscNetto)
    QZ_XOW_AMOUNT(WartoscBrutto)
    QZ_XOW_AMOUNT(Stawka)
#undef QZ_XOW_AMOUNT

    // An amount as text with "." and four decimals ("-12.3400"), and back:
    // an optional sign, digits, optionally "." and up to four decimals;
    // anything else throws QzConvertError.
    static QString CurrencyToText(TCurrency v);
    static TCurrency CurrencyFromText(const QString& text);

private:
    std::unique_ptr<TxowList<TxowAtrybut>> atrybuty_;
};

class TxowSrsNotatka : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Lp MEMBER Lp)
    Q_PROPERTY(QString Tresc MEMBER Tresc)
    Q_PROPERTY(int SerwisantTyp MEMBER SerwisantTyp)
    Q_PROPERTY(int SerwisantId MEMBER SerwisantId)
    Q_PROPERTY(QDateTime DataDok MEMBER DataDok)
    Q_PROPERTY(QString SerwisantKod MEMBER SerwisantKod)
public:
    Q_INVOKABLE explicit TxowSrsNotatka(QObject* parent = nullptr) : QObject(parent) {}
    int Lp = 0;
    QString Tresc;
    int SerwisantTyp = 0, SerwisantId = 0;
    QDateTime DataDok;
    QString SerwisantKod;
};

class TxowSrsCzesc : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TxowSrsCzesc(QObject* parent = nullptr) : QObject(parent) {}
};

class TxowSrsCzynnosc : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TxowSrsCzynnosc(QObject* parent = nullptr) : QObject(parent) {}
};

Q_DECLARE_METATYPE(TxowList<TxowPrzedstawiciel>*)
Q_DECLARE_METATYPE(TxowList<TxowAtrybut>*)
Q_DECLARE_METATYPE(TxowList<TxowKontrahent>*)
Q_DECLARE_METATYPE(TxowList<TxowPozycjaDokHaMag>*)
Q_DECLARE_METATYPE(TxowList<TxowSrsCzesc>*)
Q_DECLARE_METATYPE(TxowList<TxowSrsCzynnosc>*)
Q_DECLARE_METATYPE(TxowList<TxowSrsNotatka>*)
