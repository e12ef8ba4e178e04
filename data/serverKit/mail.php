<?php
// Mail sending shared by the site's scripts (forms, blog newsletter): address and header checks
// and a small SMTP client. Nothing a visitor posts reaches a header unchecked; the SMTP password
// only goes over TLS with a checked certificate, or to this machine.
if (isset($_SERVER['SCRIPT_FILENAME']) && realpath((string)$_SERVER['SCRIPT_FILENAME']) === __FILE__) {
  http_response_code(404);
  exit;
}
function sv_one_line($text) {
  return !preg_match('/[\r\n\0]/', $text);
}
function sv_is_address($text) {
  return is_string($text) && strlen($text) <= 254 && sv_one_line($text) && filter_var($text, FILTER_VALIDATE_EMAIL) !== false;
}
// A text as UTF-8: a text that is not UTF-8 comes from a Latin-1 site or page.
function sv_utf8($text) {
  if (preg_match('//u', $text)) return $text;
  return preg_replace_callback('/[\x80-\xFF]/', function ($c) {
    $b = ord($c[0]);
    return chr(0xC0 | ($b >> 6)) . chr(0x80 | ($b & 0x3F));
  }, $text);
}
// A header value as RFC 2047 words when it is not plain ASCII.
function sv_header_text($text) {
  $text = sv_utf8(preg_replace('/[\r\n\0]+/', ' ', (string)$text));
  if (!preg_match('/[^\x20-\x7e]/', $text)) return $text;
  // Each encoded word holds whole characters: a word that ends inside one decodes to garbage.
  $words = array();
  $chunk = '';
  preg_match_all('/./us', $text, $chars);
  foreach ($chars[0] as $c) {
    if (strlen($chunk) + strlen($c) > 45) { $words[] = '=?UTF-8?B?' . base64_encode($chunk) . '?='; $chunk = ''; }
    $chunk .= $c;
  }
  if ($chunk !== '') $words[] = '=?UTF-8?B?' . base64_encode($chunk) . '?=';
  return implode("\r\n ", $words);
}

function sv_smtp_line($socket, $line) {
  fwrite($socket, $line . "\r\n");
}
function sv_smtp_reply($socket) {
  $reply = '';
  while (($line = fgets($socket, 1024)) !== false) {
    $reply .= $line;
    if (strlen($line) < 4 || $line[3] !== '-') break;
  }
  return $reply;
}
function sv_smtp_ok($reply, $code) {
  return strncmp($reply, $code, 3) === 0;
}
// Sends by SMTP; the password only goes over TLS with a checked certificate, or to this machine.
// "ssl://host" or "tls://host", or port 465, speak TLS from the first byte; any other server is
// asked for STARTTLS when it offers it.
function sv_smtp_send($server, $user, $password, $from, $to, $headers, $body) {
  $host = trim($server);
  $implicit = false;
  if (preg_match('#^(ssl|tls)://(.+)$#iD', $host, $m)) { $implicit = true; $host = $m[2]; }
  $port = $implicit ? 465 : 587;
  if (preg_match('/^(.+):(\d{1,5})$/D', $host, $m)) { $host = $m[1]; $port = (int)$m[2]; }
  $implicit = $implicit || $port === 465;
  $context = stream_context_create(array('ssl' => array('verify_peer' => true, 'verify_peer_name' => true,
                                                        'peer_name' => trim($host, '[]'))));
  $socket = @stream_socket_client(($implicit ? 'ssl://' : 'tcp://') . $host . ':' . $port, $errno, $errstr, 15,
                                  STREAM_CLIENT_CONNECT, $context);
  if (!$socket) return false;
  stream_set_timeout($socket, 15);
  if (!sv_smtp_ok(sv_smtp_reply($socket), '220')) { fclose($socket); return false; }
  $me = 'localhost';
  sv_smtp_line($socket, 'EHLO ' . $me);
  $ehlo = sv_smtp_reply($socket);
  if (!sv_smtp_ok($ehlo, '250')) { fclose($socket); return false; }
  $tls = $implicit;
  if (!$tls && stripos($ehlo, 'STARTTLS') !== false) {
    sv_smtp_line($socket, 'STARTTLS');
    if (!sv_smtp_ok(sv_smtp_reply($socket), '220')) { fclose($socket); return false; }
    stream_context_set_option($socket, 'ssl', 'verify_peer', true);
    stream_context_set_option($socket, 'ssl', 'verify_peer_name', true);
    stream_context_set_option($socket, 'ssl', 'peer_name', $host);
    if (!@stream_socket_enable_crypto($socket, true, STREAM_CRYPTO_METHOD_TLS_CLIENT)) { fclose($socket); return false; }
    $tls = true;
    sv_smtp_line($socket, 'EHLO ' . $me);
    $ehlo = sv_smtp_reply($socket);
    if (!sv_smtp_ok($ehlo, '250')) { fclose($socket); return false; }
  }
  if ($user !== '') {
    $local = in_array(strtolower($host), array('localhost', '127.0.0.1', '::1', '[::1]'), true);
    if (!$tls && !$local) { fclose($socket); return false; }
    // PLAIN where the server offers it (some offer nothing else), else LOGIN.
    $plain = preg_match('/^250[ -]AUTH[ =][^\r\n]*\bPLAIN\b/mi', $ehlo) === 1;
    if ($plain) {
      sv_smtp_line($socket, 'AUTH PLAIN ' . base64_encode("\0" . $user . "\0" . $password));
    } else {
      sv_smtp_line($socket, 'AUTH LOGIN');
      if (!sv_smtp_ok(sv_smtp_reply($socket), '334')) { fclose($socket); return false; }
      sv_smtp_line($socket, base64_encode($user));
      if (!sv_smtp_ok(sv_smtp_reply($socket), '334')) { fclose($socket); return false; }
      sv_smtp_line($socket, base64_encode($password));
    }
    if (!sv_smtp_ok(sv_smtp_reply($socket), '235')) { fclose($socket); return false; }
  }
  sv_smtp_line($socket, 'MAIL FROM:<' . $from . '>');
  if (!sv_smtp_ok(sv_smtp_reply($socket), '250')) { fclose($socket); return false; }
  sv_smtp_line($socket, 'RCPT TO:<' . $to . '>');
  $accepted = sv_smtp_reply($socket);
  if (!sv_smtp_ok($accepted, '250') && !sv_smtp_ok($accepted, '251')) { fclose($socket); return false; }
  sv_smtp_line($socket, 'DATA');
  if (!sv_smtp_ok(sv_smtp_reply($socket), '354')) { fclose($socket); return false; }
  $data = $headers . "\r\n\r\n" . preg_replace('/(^|\r\n)\./', '$1..', $body);
  fwrite($socket, $data . "\r\n.\r\n");
  $ok = sv_smtp_ok(sv_smtp_reply($socket), '250');
  sv_smtp_line($socket, 'QUIT');
  fclose($socket);
  return $ok;
}
