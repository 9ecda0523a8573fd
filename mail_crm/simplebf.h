#pragma once
// The enciphered SMTP password of the notification sender's settings file:
// Blowfish in 8-bit CFB mode, key = SHA-1 digest (20 bytes) of the key text,
// initialisation vector = the Blowfish encipherment of an all-zero block
// under that key, cipher text as long as the password, in Base64. Password
// and key text are taken as Windows-1250 bytes. Files written by the
// Windows program with the same key text read back here and the other way.
#include <QByteArray>
#include <QString>

// Base64 text of the enciphered password (empty for an empty password).
// Throws QzError when the cipher is not available.
QString BlowfishEncryptString(const QString& data, const QString& keyText);
// The password; empty when the text is no Base64 or the cipher fails
// (never throws).
QString BlowfishDecryptString(const QString& data, const QString& keyText);

// The raw construction over bytes (also for tests with independent vectors).
QByteArray BlowfishCfb8(const QByteArray& key, const QByteArray& data, bool encrypt);
