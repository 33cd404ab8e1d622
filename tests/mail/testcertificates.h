#pragma once

#include <QSslCertificate>
#include <QString>
#include <QStringList>

// A throw-away certificate authority and a server certificate it signed,
// made fresh for a test so no key ever lives in the repository.
struct TestCertificates
{
    QSslCertificate authority;
    QString serverChainPath;  // PEM: the server certificate, then the authority's
    QString serverKeyPath;    // PEM, unencrypted
};

// Writes the server's files into folder; the server certificate names the
// given DNS names and nothing else. Empty error on success.
QString MakeTestCertificates(const QString& folder, const QStringList& dnsNames, TestCertificates& out);
