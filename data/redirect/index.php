<?php
// Conditional redirects of an exported page. The page defines, before it requires this file,
// $redirectCondition[n] (a condition identifier) and $redirectLink[n] (the target address, relative
// to the page) for each rule n that is switched on; keys may have gaps.
//
// The rule with the lowest number whose condition holds decides: the visitor is sent to its address
// with a 302. When that address is empty or is this very page, the visitor stays here, so a rule
// can also say "these visitors stay" ahead of a broader rule. No rule holding: the page is shown.
//
// A request whose query holds "deactivateredirect" (the links that ask for "no redirect", such as
// a "desktop version" link on a phone page) shows the page and sets a cookie that keeps every
// redirect of the site off until the browser closes; this is why a page with rules counts as a
// page that uses cookies. While the cookie holds them off, a page whose rule would send this
// device elsewhere shows $redirectBackText (markup) as a link at its top; the link's
// "activateredirect" removes the cookie, and the rules apply again.
//
// Everything runs inside one function, so that nothing here clashes with names of the page.

(function ($conditions, $links, $backText) {
  $cookie = 'solvantoRedirectOff';

  require_once dirname(__DIR__) . '/serverKit/https.php';
  $https = sv_https();

  // The answer depends on what the rules read of the request and on the cookie that switches them
  // off: a shared cache must not give it to a visitor whose browser the rules tell apart (a phone's
  // redirect to a desktop, or a desktop's page to a phone).
  if (is_array($conditions) && !headers_sent()) {
    $varies = array();
    foreach ($conditions as $condition) {
      if (!is_string($condition)) continue;
      if (preg_match('/^(device|system)/', $condition)) $varies['User-Agent'] = true;
      elseif (strncmp($condition, 'language', 8) === 0) $varies['Accept-Language'] = true;
    }
    if ($varies) header('Vary: ' . implode(', ', array_keys($varies)) . ', Cookie', false);
  }

  $off = false;
  if (isset($_GET['deactivateredirect'])) {
    if (!headers_sent()) {
      setcookie($cookie, '1', array('expires' => 0, 'path' => '/', 'secure' => $https, 'httponly' => true,
        'samesite' => 'Lax'));
    }
    $off = true;
  } elseif (isset($_GET['activateredirect'])) {
    if (!headers_sent()) {
      setcookie($cookie, '', array('expires' => 1, 'path' => '/', 'secure' => $https, 'httponly' => true,
        'samesite' => 'Lax'));
    }
  } elseif (isset($_COOKIE[$cookie]) && $_COOKIE[$cookie] === '1') {
    $off = true;
  }
  if (!is_array($conditions) || !is_array($links) || headers_sent()) return;
  if ($off && (!is_string($backText) || $backText === '')) return;

  $agent = isset($_SERVER['HTTP_USER_AGENT']) ? (string)$_SERVER['HTTP_USER_AGENT'] : '';
  $has = function ($pattern) use ($agent) { return preg_match($pattern, $agent) === 1; };

  // Operating systems, most specific first: Windows Phone names Android and iPhone in its agent
  // text, iOS names "Mac OS X", Android names "Linux".
  $windowsPhone = $has('/Windows Phone|Windows Mobile|IEMobile|WPDesktop/i');
  $ios = !$windowsPhone && $has('/iPhone|iPad|iPod/i');
  $android = !$windowsPhone && !$ios && $has('/Android/i');
  $mac = !$windowsPhone && !$ios && $has('/Macintosh|Mac OS X|Mac_PowerPC/i');
  $windows = !$windowsPhone && $has('/Windows/i');
  $linux = !$windowsPhone && !$android && $has('/Linux/i');

  // Devices: tablets first, since iPads and several tablets also say "Mobile".
  $tablet = $has('/iPad|Tablet|Kindle|Silk|PlayBook/i') || ($android && !$has('/Mobile/i'));
  $phone = !$tablet && ($windowsPhone || $has('/iPhone|iPod|Android.*Mobile|BlackBerry|BB10|Opera Mini|Mobile/i'));
  $mobile = $phone || $tablet;

  $hostHeader = isset($_SERVER['HTTP_HOST']) ? strtolower((string)$_SERVER['HTTP_HOST']) : '';
  $host = preg_replace('/:\d*$/D', '', $hostHeader);
  $www = strncmp($host, 'www.', 4) === 0;

  // The language the browser prefers most: the entry of Accept-Language with the highest
  // quality, the first listed among equals; only its primary language counts ("fr" of "fr-FR").
  $language = '';
  $best = 0.0;
  $accept = isset($_SERVER['HTTP_ACCEPT_LANGUAGE']) ? (string)$_SERVER['HTTP_ACCEPT_LANGUAGE'] : '';
  foreach (explode(',', $accept) as $entry) {
    $parts = explode(';', $entry);
    $tag = trim($parts[0]);
    if (!preg_match('/^([A-Za-z]{1,8})(-[A-Za-z0-9]{1,8})*$/D', $tag, $m)) continue;
    $quality = 1.0;
    foreach (array_slice($parts, 1) as $parameter) {
      if (preg_match('/^\s*q\s*=\s*([0-9](\.[0-9]{0,3})?)\s*$/iD', $parameter, $q)) $quality = (float)$q[1];
    }
    if ($quality > $best) {
      $best = $quality;
      $language = strtolower($m[1]);
    }
  }
  // Codes that browsers send for languages whose condition has another code.
  $aliases = array('nb' => 'no', 'nn' => 'no', 'iw' => 'he', 'in' => 'id');
  if (isset($aliases[$language])) $language = $aliases[$language];

  $holds = function ($condition) use ($mobile, $phone, $tablet, $mac, $windows, $linux, $ios, $android, $windowsPhone,
                                      $https, $www, $host, $language) {
    switch ($condition) {
      case 'always': return true;
      case 'deviceDesktop': return !$mobile;
      case 'deviceMobile': return $mobile;
      case 'devicePhone': return $phone;
      case 'deviceTablet': return $tablet;
      case 'systemMac': return $mac;
      case 'systemWindows': return $windows;
      case 'systemLinux': return $linux;
      case 'systemIos': return $ios;
      case 'systemAndroid': return $android;
      case 'systemWindowsphone': return $windowsPhone;
      case 'connectionHttp': return !$https;
      case 'connectionHttps': return $https;
      case 'connectionDomainWww': return $host !== '' && $www;
      case 'connectionDomainNotWww': return $host !== '' && !$www;
    }
    if (preg_match('/^language([A-Za-z]{2})$/D', $condition, $m)) return $language !== '' && strtolower($m[1]) === $language;
    return false;
  };

  // Whether an address leads back to this page: same scheme, host and port when it names them,
  // and the same path once dot segments are resolved ("index.php" and "./" count as the folder's
  // own page).
  $defaultPort = $https ? 443 : 80;
  $port = preg_match('/:(\d+)$/D', $hostHeader, $m) ? (int)$m[1] : $defaultPort;
  $isThisPage = function ($address) use ($https, $host, $port, $defaultPort) {
    $parts = parse_url($address);
    if ($parts === false) return false;
    $requestPath = parse_url(isset($_SERVER['REQUEST_URI']) ? (string)$_SERVER['REQUEST_URI'] : '/', PHP_URL_PATH);
    if (!is_string($requestPath) || $requestPath === '') $requestPath = '/';
    if (isset($parts['scheme']) && !isset($parts['host'])) return false;  // mailto: and the like
    if (isset($parts['host'])) {
      $scheme = isset($parts['scheme']) ? strtolower($parts['scheme']) : ($https ? 'https' : 'http');
      if ($scheme !== ($https ? 'https' : 'http')) return false;
      $targetPort = isset($parts['port']) ? (int)$parts['port'] : $defaultPort;
      if (strtolower($parts['host']) !== $host || $targetPort !== $port) return false;
      $path = isset($parts['path']) && $parts['path'] !== '' ? $parts['path'] : '/';
    } else {
      $path = isset($parts['path']) ? $parts['path'] : '';
      if ($path === '') return true;  // only a query or a fragment: this page
      if ($path[0] !== '/') $path = substr($requestPath, 0, strrpos($requestPath, '/') + 1) . $path;
    }
    // Dot segments resolved as a browser does; a final "." or ".." leaves the folder itself.
    $segments = explode('/', rawurldecode($path));
    $resolved = array();
    foreach ($segments as $i => $segment) {
      if ($segment === '.' || $segment === '..') {
        if ($segment === '..' && count($resolved) > 1) array_pop($resolved);
        if ($i === count($segments) - 1) $resolved[] = '';
      } else {
        $resolved[] = $segment;
      }
    }
    $path = implode('/', $resolved);
    $script = isset($_SERVER['SCRIPT_NAME']) ? (string)$_SERVER['SCRIPT_NAME'] : '';
    $request = rawurldecode($requestPath);
    if ($path === $request || ($script !== '' && $path === $script)) return true;
    return $script !== '' && substr($path, -1) === '/' && $path . basename($script) === $script;
  };

  ksort($conditions, SORT_NUMERIC);
  foreach ($conditions as $number => $condition) {
    if (!is_string($condition) || !$holds($condition)) continue;
    // Addresses reach the script as plain text, exactly as the browser is to follow them.
    $address = isset($links[$number]) && is_string($links[$number]) ? trim($links[$number]) : '';
    if ($address === '' || preg_match('/[\x00-\x1F\x7F]/', $address) || $isThisPage($address)) return;
    if (!$off) {
      header('Location: ' . $address, true, 302);
      exit;
    }
    // The visitor chose this page over the one meant for the device: the way back is this page
    // again (a query alone keeps the browser's own address of it), asking for the rules, which
    // then send the device on as they would have.
    if (!preg_match('/^(device|system)/', $condition)) return;
    $link = '<p class="solvantoRedirectBack" style="margin:0;padding:10px;text-align:center;font:16px/1.4 sans-serif">'
          . '<a href="?activateredirect">' . $backText . '</a></p>';
    ob_start(function ($page) use ($link) {
      $placed = preg_replace('/<body\b[^>]*>/i', '$0' . str_replace(array('\\', '$'), array('\\\\', '\\$'), $link), $page, 1, $count);
      return $count === 1 && is_string($placed) ? $placed : $page;
    });
    return;
  }
})(isset($redirectCondition) ? $redirectCondition : array(), isset($redirectLink) ? $redirectLink : array(),
   isset($redirectBackText) ? $redirectBackText : '');
