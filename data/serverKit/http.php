<?php
// Questions the site's scripts ask other servers on a visitor's behalf (share counts, the captcha
// check, PayPal). A visitor's request waits on the answer, so the whole question has one deadline
// in wall time: the connection, the TLS handshake, the request and every byte of the answer,
// however slowly the other side sends. PHP's own http wrapper bounds each read alone, which a
// server that sends a byte now and then outlasts without end. Only the name lookup is left to the
// system's resolver and its own time-outs.
if (isset($_SERVER['SCRIPT_FILENAME']) && realpath((string)$_SERVER['SCRIPT_FILENAME']) === __FILE__) {
  http_response_code(404);
  exit;
}

// Waits until the socket can be read ($read) or written, no later than $deadline (microtime).
function sv_http_wait($socket, $read, $deadline) {
  while (true) {
    $left = $deadline - microtime(true);
    if ($left <= 0) return false;
    $r = $read ? array($socket) : null;
    $w = $read ? null : array($socket);
    $e = null;
    $ready = @stream_select($r, $w, $e, (int)floor($left), (int)(($left - floor($left)) * 1000000));
    if ($ready === false) return false;
    if ($ready > 0) return true;
  }
}

// Asks `url` (http or https) within $seconds in all and answers array(status, headers, body),
// headers by lower-case name, or null when no whole answer came in time, the answer is larger than
// $most bytes, or the address is not one to ask. $headers are sent as given ("Name: value" each).
// $sent tells a caller whose request must not take effect twice whether it may have reached the
// other side: false while no byte of it went out (no name, no connection, no TLS), true from the
// first byte written on, whatever came back.
function sv_http_fetch($url, $seconds, $method = 'GET', $headers = array(), $body = null, $most = 1048576, &$sent = null) {
  $sent = false;
  $deadline = microtime(true) + $seconds;
  if ($seconds <= 0.05) return null;
  $parts = parse_url((string)$url);
  if (!is_array($parts) || !isset($parts['scheme'], $parts['host'])) return null;
  $scheme = strtolower($parts['scheme']);
  if ($scheme !== 'http' && $scheme !== 'https') return null;
  $host = $parts['host'];
  $port = isset($parts['port']) ? (int)$parts['port'] : ($scheme === 'https' ? 443 : 80);
  $target = (isset($parts['path']) && $parts['path'] !== '' ? $parts['path'] : '/') . (isset($parts['query']) ? '?' . $parts['query'] : '');
  if (preg_match('/[\x00-\x20\x7f]/', $host . $target)) return null;
  $context = stream_context_create(array('ssl' => array('verify_peer' => true, 'verify_peer_name' => true,
                                                       'peer_name' => trim($host, '[]'), 'SNI_enabled' => true)));
  $left = max(0.01, $deadline - microtime(true));
  $socket = @stream_socket_client('tcp://' . $host . ':' . $port, $errno, $errstr, $left,
                                  STREAM_CLIENT_CONNECT | STREAM_CLIENT_ASYNC_CONNECT, $context);
  if (!$socket) return null;
  try {
    stream_set_blocking($socket, false);
    if (!sv_http_wait($socket, false, $deadline)) return null;
    if ($scheme === 'https') {
      while (true) {
        $done = @stream_socket_enable_crypto($socket, true, STREAM_CRYPTO_METHOD_TLS_CLIENT);
        if ($done === true) break;
        if ($done === false || !sv_http_wait($socket, true, $deadline)) return null;
      }
    }
    $request = $method . ' ' . $target . " HTTP/1.0\r\nHost: " . $host . ($port !== ($scheme === 'https' ? 443 : 80) ? ':' . $port : '')
        . "\r\nConnection: close\r\n";
    foreach ($headers as $line) if (is_string($line) && !preg_match('/[\r\n]/', $line)) $request .= $line . "\r\n";
    if ($body !== null) $request .= 'Content-Length: ' . strlen($body) . "\r\n";
    $request .= "\r\n" . (string)$body;
    while ($request !== '') {
      if (!sv_http_wait($socket, false, $deadline)) return null;
      $written = @fwrite($socket, $request);
      if ($written === false || ($written === 0 && feof($socket))) return null;
      if ($written > 0) $sent = true;
      $request = (string)substr($request, $written);
    }
    $answer = '';
    while (true) {
      if (!sv_http_wait($socket, true, $deadline)) return null;
      $chunk = @fread($socket, 65536);
      if ($chunk === false) return null;
      if ($chunk === '') {
        if (feof($socket)) break;
        continue;
      }
      $answer .= $chunk;
      if (strlen($answer) > $most + 65536) return null;
      // A whole answer of a declared length needs no wait for the connection's end.
      $end = strpos($answer, "\r\n\r\n");
      if ($end !== false && preg_match('/\r\ncontent-length:[ \t]*(\d+)\r\n/i', substr($answer, 0, $end + 2), $length)
          && strlen($answer) - $end - 4 >= (int)$length[1]) break;
    }
  } finally {
    fclose($socket);
  }
  $end = strpos($answer, "\r\n\r\n");
  if ($end === false || !preg_match('#^HTTP/\d(?:\.\d)?\s+(\d{3})\b#', $answer, $m)) return null;
  $fields = array();
  foreach (array_slice(explode("\r\n", substr($answer, 0, $end)), 1) as $line) {
    $colon = strpos($line, ':');
    if ($colon !== false) $fields[strtolower(trim(substr($line, 0, $colon)))] = trim(substr($line, $colon + 1));
  }
  $content = (string)substr($answer, $end + 4);
  if (strlen($content) > $most) return null;
  // An answer cut before its declared length is no answer.
  if (isset($fields['content-length']) && preg_match('/^\d+$/D', $fields['content-length']) && strlen($content) < (int)$fields['content-length']) return null;
  return array((int)$m[1], $fields, $content);
}
