<?php
// The shop's checkout, written by the site build for one shop. It answers the cart window with
// the cart's figures, shows the order form and takes the order: it mails it to the shop and to
// the customer and, with PayPal switched on, hands the payment to PayPal.
//
// The browser sends product ids and quantities only. Every figure is computed here from the
// build's product list (products.php) and the settings below; a price, tax or total in a request
// is never read. Money is whole cents (integers); a percentage of an amount is rounded half up to
// a whole cent, once for each figure. Rates are hundredths of a percent.
//
// Values below are filled in by the site build, each escaped for its double-quoted PHP string.
error_reporting(E_ALL);
ini_set('display_errors', '0');
require_once dirname(__DIR__) . '/serverKit/store.php';
require_once dirname(__DIR__) . '/serverKit/mail.php';
require_once dirname(__DIR__) . '/serverKit/http.php';
require_once dirname(__DIR__) . '/serverKit/later.php';

$shop = array(
  'mail' => "<!%PLACEHOLDER#2%!>",
  'subject' => "<!%PLACEHOLDER#3%!>",
  'charset' => "<!%PLACEHOLDER#4%!>",
  'currency' => "<!%PLACEHOLDER#5%!>",
  'decimalPoint' => "<!%PLACEHOLDER#6%!>",
  'tax' => array(<!%PLACEHOLDER#7%!>),
  'taxIncluded' => <!%PLACEHOLDER#8%!>,
  'countries' => array(<!%PLACEHOLDER#28%!>),
  'payments' => array(<!%PLACEHOLDER#32%!>),
  'storeClass' => "<!%PLACEHOLDER#36%!>",
  'hasShippingFee' => <!%PLACEHOLDER#40%!>,
  'orderNumber' => <!%PLACEHOLDER#41%!>,
  'dateFormat' => "<!%PLACEHOLDER#42%!>",
  'cartBackground' => "<!%PLACEHOLDER#49%!>",
  'shopName' => "<!%PLACEHOLDER#57%!>",
  'paypalClientId' => "<!%PLACEHOLDER#54%!>",
  'paypalSecret' => "<!%PLACEHOLDER#55%!>",
  'paypalPlus' => <!%PLACEHOLDER#69%!>,
  'paypalApi' => "<!%PLACEHOLDER#70%!>",
  'smtpServer' => "<!%PLACEHOLDER#59%!>",
  'smtpUser' => "<!%PLACEHOLDER#60%!>",
  'smtpPassword' => "<!%PLACEHOLDER#61%!>",
  'htmlCharset' => "<!%PLACEHOLDER#62%!>",
  'mailerError' => "<!%PLACEHOLDER#63%!>",
  'paypalExperience' => "<!%PLACEHOLDER#65%!>",
  'discount' => array(<!%PLACEHOLDER#68%!>),
  // The site's name, its address (empty when the build knew none), this script's path below it
  // and the start page's address from here: PayPal's way back and the pages' way back.
  'siteName' => "<!%PLACEHOLDER#71%!>",
  'siteAddress' => "<!%PLACEHOLDER#72%!>",
  'checkoutPath' => "<!%PLACEHOLDER#73%!>",
  'startPage' => "<!%PLACEHOLDER#74%!>",
);
// Captions, already HTML.
$text = array(
  'items' => "<!%PLACEHOLDER#10%!>",
  'itemPrice' => "<!%PLACEHOLDER#11%!>",
  'quantity' => "<!%PLACEHOLDER#12%!>",
  'itemTotal' => "<!%PLACEHOLDER#13%!>",
  'shippingFee' => "<!%PLACEHOLDER#14%!>",
  'tax' => "<!%PLACEHOLDER#15%!>",
  'estimatedTotal' => "<!%PLACEHOLDER#16%!>",
  'close' => "<!%PLACEHOLDER#17%!>",
  'checkout' => "<!%PLACEHOLDER#18%!>",
  'back' => "<!%PLACEHOLDER#19%!>",
  'next' => "<!%PLACEHOLDER#20%!>",
  'submitOrder' => "<!%PLACEHOLDER#21%!>",
  'firstName' => "<!%PLACEHOLDER#22%!>",
  'lastName' => "<!%PLACEHOLDER#23%!>",
  'street' => "<!%PLACEHOLDER#24%!>",
  'zip' => "<!%PLACEHOLDER#25%!>",
  'city' => "<!%PLACEHOLDER#26%!>",
  'country' => "<!%PLACEHOLDER#27%!>",
  'mail' => "<!%PLACEHOLDER#29%!>",
  'reenterMail' => "<!%PLACEHOLDER#30%!>",
  'payment' => "<!%PLACEHOLDER#31%!>",
  'conditions' => "<!%PLACEHOLDER#33%!>",
  'personalInformation' => "<!%PLACEHOLDER#34%!>",
  'thankYou' => "<!%PLACEHOLDER#35%!>",
  'phone' => "<!%PLACEHOLDER#37%!>",
  'state' => "<!%PLACEHOLDER#38%!>",
  'comment' => "<!%PLACEHOLDER#39%!>",
  'additionalConditions' => "<!%PLACEHOLDER#43%!>",
  'additionalInformationCart' => "<!%PLACEHOLDER#44%!>",
  'additionalInformationReview' => "<!%PLACEHOLDER#45%!>",
  'acceptConditions' => "<!%PLACEHOLDER#46%!>",
  'additionalInformationEmail' => "<!%PLACEHOLDER#47%!>",
  'emptyCart' => "<!%PLACEHOLDER#48%!>",
  'taxShort' => "<!%PLACEHOLDER#50%!>",
  'subTotal' => "<!%PLACEHOLDER#51%!>",
  'taxValue' => "<!%PLACEHOLDER#52%!>",
  'continuePaypal' => "<!%PLACEHOLDER#53%!>",
  'shippingFeeFrom' => "<!%PLACEHOLDER#58%!>",
  'conditionsInfo' => "<!%PLACEHOLDER#64%!>",
  'company' => "<!%PLACEHOLDER#66%!>",
  'vatId' => "<!%PLACEHOLDER#67%!>",
);

// A Latin-1 site writes this script and its product list in Latin-1; the script works in UTF-8 and
// answers in UTF-8, so that JSON and mail hold every name.
function shop_utf8_all($value) {
  if (is_string($value)) return sv_utf8($value);
  if (is_array($value)) { foreach ($value as $k => $v) $value[$k] = shop_utf8_all($v); }
  return $value;
}
if (strtolower($shop['htmlCharset']) === 'iso-8859-1' || strtolower($shop['charset']) === 'iso-8859-1') {
  $shop = shop_utf8_all($shop);
  $text = shop_utf8_all($text);
  $shop['htmlCharset'] = 'utf-8';
  $shop['charset'] = 'utf-8';
}

// A posted or asked-for value as text; null when a visitor sent another shape (an array), a NUL
// byte or more than $max bytes.
function shop_param($name, $max = 10000) {
  $value = isset($_POST[$name]) ? $_POST[$name] : (isset($_GET[$name]) && $name === 'action' ? $_GET[$name] : '');
  if (!is_string($value) || strlen($value) > $max || strpos($value, "\0") !== false) return null;
  return sv_utf8($value);
}

// --- Money.

// Whole cents of a decimal text ("9.90", "4.9", "12"); a third decimal and beyond round half up.
// Anything that is not such a number is 0.
function shop_cents($value) {
  $value = trim((string)$value);
  if (!preg_match('/^(\d{1,12})(?:[.,](\d+))?$/D', $value, $m)) return 0;
  $fraction = isset($m[2]) ? $m[2] : '';
  $cents = intval($m[1]) * 100 + intval(substr(str_pad($fraction, 2, '0'), 0, 2));
  if (strlen($fraction) > 2 && $fraction[2] >= '5') $cents += 1;
  return $cents;
}

// A rate in hundredths of a percent ("19" is 1900, "8.1" is 810).
function shop_rate($value) { return shop_cents($value); }

// `amount` times `rate` hundredths of a percent, rounded half up to a whole cent.
function shop_percent($amount, $rate) { return intdiv($amount * $rate + 5000, 10000); }

// The tax that a gross amount holds at `rate`, rounded half up.
function shop_included_tax($gross, $rate) {
  if ($rate <= 0) return 0;
  return intdiv(2 * $gross * $rate + (10000 + $rate), 2 * (10000 + $rate));
}

function shop_money($cents) {
  global $shop;
  $sign = $cents < 0 ? '-' : '';
  $cents = abs($cents);
  return $sign . intdiv($cents, 100) . $shop['decimalPoint'] . str_pad((string)($cents % 100), 2, '0', STR_PAD_LEFT)
      . ' ' . $shop['currency'];
}

// The id of this shop's cart, from the name of its PayPal file ("store0..." for the project's shop).
function shop_cart_id() {
  global $shop;
  return preg_match('/^store(\d+)/', $shop['paypalExperience'], $m) ? $m[1] : '0';
}

function shop_h($text) { return htmlspecialchars((string)$text, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8'); }

// --- Lists of the settings: rows of tab-separated cells.
function shop_cells($row) { return explode("\t", $row); }

function shop_countries() {
  global $shop;
  $list = array();
  foreach ($shop['countries'] as $row) {
    if ($row === '') continue;
    $c = shop_cells($row);
    $list[] = array('name' => $c[0], 'fee' => shop_cents(isset($c[1]) ? $c[1] : '0'),
                    'freeFrom' => shop_cents(isset($c[2]) ? $c[2] : '0'), 'code' => isset($c[3]) ? $c[3] : '');
  }
  return $list;
}

function shop_payments() {
  global $shop;
  $list = array();
  foreach ($shop['payments'] as $row) {
    if ($row === '') continue;
    $c = shop_cells($row);
    $list[] = array('name' => $c[0], 'fee' => shop_cents(isset($c[1]) ? $c[1] : '0'));
  }
  if ($shop['paypalClientId'] !== '') $list[] = array('name' => 'PayPal', 'fee' => 0, 'paypal' => true);
  return $list;
}

// The rate of a tax table for `country` (one of shop_countries()): the row the build wrote under
// the country's code or name; the third cell applies when the customer gives a VAT id. A country
// the table has no row for pays no tax: another country's rate is never its own.
function shop_tax_rate($table, $country, $withVatId) {
  if (!$country) return 0;
  foreach ($table as $row) {
    if ($row === '') continue;
    $c = shop_cells($row);
    $key = trim($c[0]);
    if (($country['code'] !== '' && strcasecmp($key, trim($country['code'])) == 0) || strcasecmp($key, trim($country['name'])) == 0)
      return shop_rate($withVatId ? (isset($c[2]) ? $c[2] : '0') : (isset($c[1]) ? $c[1] : '0'));
  }
  return 0;
}

// --- The cart.

function shop_products() {
  static $products = null;
  if ($products === null) {
    $products = array();
    $file = __DIR__ . '/products.php';
    if (is_file($file)) include $file;
    $products = shop_utf8_all($products);
  }
  return $products;
}

// The cart of a request: a JSON object of product ids and quantities. Answers the lines, or a
// message why the cart cannot be taken.
function shop_read_cart($json, &$error) {
  global $text;
  $error = '';
  $data = json_decode((string)$json, true);
  if (!is_array($data) || count($data) == 0) { $error = $text['emptyCart']; return array(); }
  if (count($data) > 500) { $error = shop_h(sv_text('ShopTooManyProducts')); return array(); }
  $products = shop_products();
  $lines = array();
  foreach ($data as $id => $quantity) {
    $id = (string)$id;
    if (!isset($products[$id])) { $error = shop_h(sv_text('ShopUnknownProduct', $id)); return array(); }
    if (is_string($quantity) && preg_match('/^\d{1,3}$/D', $quantity)) $quantity = intval($quantity);
    if (!is_int($quantity) || $quantity < 1 || $quantity > 999) {
      $error = shop_h(sv_text('ShopQuantity', $products[$id]['name']));
      return array();
    }
    $p = $products[$id];
    $lines[] = array('id' => $id, 'name' => (string)$p['name'], 'quantity' => $quantity,
                     'price' => shop_cents($p['price']), 'tax' => isset($p['tax']) ? $p['tax'] : array());
  }
  return $lines;
}

// Every figure of an order from its lines and the customer's choices.
function shop_figures($lines, $countryIndex, $paymentIndex, $withVatId) {
  global $shop;
  $countries = shop_countries();
  $payments = shop_payments();
  $country = isset($countries[$countryIndex]) ? $countries[$countryIndex] : (count($countries) ? $countries[0] : null);
  $payment = isset($payments[$paymentIndex]) ? $payments[$paymentIndex] : (count($payments) ? $payments[0] : null);

  $subtotal = 0;
  $groups = array();  // rate => goods of that rate
  foreach ($lines as $i => $line) {
    $total = $line['price'] * $line['quantity'];
    $lines[$i]['total'] = $total;
    $subtotal += $total;
    $table = count($line['tax']) ? $line['tax'] : $shop['tax'];
    $rate = count($table) ? shop_tax_rate($table, $country, $withVatId) : 0;
    $lines[$i]['rate'] = $rate;
    $groups[$rate] = (isset($groups[$rate]) ? $groups[$rate] : 0) + $total;
  }

  $discount = 0;
  $discountCaption = '';
  foreach ($shop['discount'] as $caption => $value) {
    $discountCaption = $caption;
    $value = (string)$value;
    if (substr($value, -1) === '%') $discount = shop_percent($subtotal, shop_rate(substr($value, 0, -1)));
    else $discount = min(shop_cents($value), $subtotal);
  }

  // The discount is shared among the tax rates in proportion to their goods; the last rate takes
  // what the rounding left, so that the shares add up to the discount.
  $tax = 0;
  $rates = array_keys($groups);
  $left = $discount;
  foreach ($rates as $n => $rate) {
    $share = ($n == count($rates) - 1) ? $left : ($subtotal > 0 ? intdiv($discount * $groups[$rate] * 2 + $subtotal, 2 * $subtotal) : 0);
    $left -= $share;
    $base = $groups[$rate] - $share;
    $tax += $shop['taxIncluded'] ? shop_included_tax($base, $rate) : shop_percent($base, $rate);
  }
  if (count($shop['tax']) == 0 && !array_filter($lines, function ($l) { return count($l['tax']) > 0; })) $tax = 0;

  $goods = $subtotal - $discount;
  $shipping = 0;
  if ($shop['hasShippingFee'] && $country) {
    $shipping = $country['fee'];
    if ($country['freeFrom'] > 0 && $goods >= $country['freeFrom']) $shipping = 0;
  }
  $fee = $payment ? $payment['fee'] : 0;
  $total = $goods + $shipping + $fee + ($shop['taxIncluded'] ? 0 : $tax);
  return array('lines' => $lines, 'subtotal' => $subtotal, 'discount' => $discount,
               'discountCaption' => $discountCaption, 'tax' => $tax, 'shipping' => $shipping, 'fee' => $fee,
               'total' => $total, 'country' => $country, 'payment' => $payment);
}

// --- Mail.

function shop_header_text($value) { return trim(str_replace(array("\r", "\n"), ' ', (string)$value)); }

function shop_valid_address($address) {
  return is_string($address) && strpbrk($address, "\r\n") === false && filter_var($address, FILTER_VALIDATE_EMAIL) !== false;
}

function shop_encoded_subject($subject) {
  $subject = shop_header_text($subject);
  if (preg_match('/^[\x20-\x7e]*$/D', $subject)) return $subject;
  return '=?UTF-8?B?' . base64_encode($subject) . '?=';
}

// $why tells why nothing went, as sv_smtp_send tells it, or 'local' when mail() did not take it
// (the host's own mail system refused it; why is not known).
function shop_send($to, $subject, $body, $replyTo, &$why = null, $most = SV_SMTP_SECONDS) {
  global $shop;
  $why = 'unreached';
  if (!shop_valid_address($to) || !shop_valid_address($shop['mail'])) return false;
  $headers = 'From: ' . $shop['mail'] . "\r\n"
      . ($replyTo !== '' && shop_valid_address($replyTo) ? 'Reply-To: ' . $replyTo . "\r\n" : '')
      . "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=" . ($shop['htmlCharset'] !== '' ? $shop['htmlCharset'] : 'utf-8') . "\r\nContent-Transfer-Encoding: 8bit";
  $subject = shop_encoded_subject($subject);
  if ($shop['smtpServer'] !== '') {
    // The site's one SMTP client: the password goes only over checked TLS or to this machine.
    $server = trim($shop['smtpServer']);
    if (!preg_match('#^(ssl|tls)://#i', $server) && !preg_match('/:\d{1,5}$/D', $server)) $server .= ':25';
    // Every line end becomes CR LF, so that no text of the order can end the message early.
    $body = preg_replace('/\r\n|\r|\n/', "\r\n", $body);
    return sv_smtp_send($server, $shop['smtpUser'], $shop['smtpPassword'], $shop['mail'], $to,
                        $headers . "\r\nTo: " . $to . "\r\nSubject: " . $subject, $body, $why, $most);
  }
  $sent = @mail($to, $subject, $body, $headers);
  $why = $sent ? '' : 'local';
  return $sent;
}

function shop_plain($html) {
  return html_entity_decode(strip_tags(str_replace('<br>', "\n", $html)), ENT_QUOTES | ENT_HTML5, 'UTF-8');
}

// The order as plain text, for both mails.
function shop_order_text($figures, $customer, $number) {
  global $shop, $text;
  $out = ($number !== '' ? $number . "\n" : '') . date($shop['dateFormat'] !== '' ? $shop['dateFormat'] : 'Y-m-d H:i') . "\n\n";
  foreach ($figures['lines'] as $line) {
    $out .= $line['quantity'] . ' x ' . $line['name'] . ' (' . $line['id'] . ') ' . shop_money($line['price'])
        . ' = ' . shop_money($line['total']) . "\n";
  }
  $out .= "\n" . shop_plain($text['subTotal']) . ': ' . shop_money($figures['subtotal']) . "\n";
  if ($figures['discount'] > 0) $out .= shop_plain($figures['discountCaption']) . ': -' . shop_money($figures['discount']) . "\n";
  if ($shop['hasShippingFee']) $out .= shop_plain($text['shippingFee']) . ': ' . shop_money($figures['shipping']) . "\n";
  if ($figures['fee'] > 0) $out .= shop_plain($text['payment']) . ': ' . shop_money($figures['fee']) . "\n";
  if (count($shop['tax']) || $figures['tax'] > 0)
    $out .= shop_plain($shop['taxIncluded'] ? $text['taxShort'] : $text['taxValue']) . ': ' . shop_money($figures['tax']) . "\n";
  $out .= shop_plain($text['estimatedTotal']) . ': ' . shop_money($figures['total']) . "\n\n";
  foreach ($customer as $caption => $value) if ($value !== '') $out .= shop_plain($caption) . ': ' . $value . "\n";
  return $out;
}

// --- PayPal: the server asks PayPal for a payment of the server's total; the credentials travel
// only in these requests.
// The credentials go only to PayPal's own interfaces, over https; any other address a design or
// a setting carries is refused.
function shop_paypal_address_ok($address) {
  return preg_match('#^https://api(-m)?(\.sandbox)?\.paypal\.com/?$#iD', (string)$address) === 1;
}
// PayPal's answer as JSON data, or null. $how tells how the request went: 'answered' (a JSON
// object came), 'unreadable' (an answer came whose body is no JSON object, such as a gateway's
// page: it tells nothing of what PayPal did), 'lost' (no answer, or a server error, though the
// request may have reached PayPal: a time-out after it went out, a dropped connection), 'busy'
// (PayPal was not asked: the site's places for waiting on PayPal were all taken) or 'unsent' (it
// surely never reached PayPal: no name, no connection, no TLS, PayPal unavailable (503), or the
// address is not PayPal's); $status is the answer's HTTP status (0 for none). The
// customer's page waits on PayPal, so one request has one bound on its whole time
// (shop_paypal_seconds), however slowly PayPal sends; TLS is checked against the system's CAs.
function shop_paypal_seconds() {
  return max(1, sv_limit('paypalSeconds'));
}
function shop_paypal_request($method, $path, $body, $headers, &$how = null, &$status = null) {
  global $shop;
  $how = 'unsent';
  $status = 0;
  if (!shop_paypal_address_ok($shop['paypalApi'])) return null;
  // SOLVANTO_PAYPAL_API, when set (tests), names a stand-in that takes PayPal's place.
  $base = getenv('SOLVANTO_PAYPAL_API');
  $base = is_string($base) && $base !== '' ? $base : $shop['paypalApi'];
  // One of the few requests that may wait on PayPal at once, within what is left of the
  // customer's request; a request that may not wait never went out.
  $sent = false;
  $answer = sv_outside('paypal', shop_paypal_seconds(), function ($seconds) use ($base, $path, $method, $headers, $body, &$sent) {
    return sv_http_fetch(rtrim($base, '/') . $path, $seconds, $method, $headers, (string)$body, 1048576, $sent);
  }, $refusal);
  if ($refusal !== null && !headers_sent()) sv_retry_after($refusal[1]);
  if ($answer === null) {
    $how = $refusal !== null ? 'busy' : ($sent ? 'lost' : 'unsent');
    return null;
  }
  $status = $answer[0];
  // A server error may come after PayPal took the request, except that PayPal is unavailable.
  if ($answer[0] >= 500) {
    $how = $answer[0] === 503 ? 'unsent' : 'lost';
    return null;
  }
  $data = json_decode($answer[2], true);
  $how = is_array($data) ? 'answered' : 'unreadable';
  return is_array($data) ? $data : null;
}

// An amount of whole cents as PayPal writes it ("13.90").
function shop_paypal_value($cents) {
  return intdiv($cents, 100) . '.' . str_pad((string)($cents % 100), 2, '0', STR_PAD_LEFT);
}

function shop_paypal_currency() {
  global $shop;
  $symbols = array('€' => 'EUR', '$' => 'USD', '£' => 'GBP', 'CHF' => 'CHF', 'Fr.' => 'CHF');
  $currency = trim($shop['currency']);
  if (isset($symbols[$currency])) return $symbols[$currency];
  return preg_match('/^[A-Za-z]{3}$/D', $currency) ? strtoupper($currency) : 'EUR';
}

// PayPal's access token, asked for once and kept (in the saved folder, beside the site's other
// secrets) until a minute before PayPal says it expires.
function shop_paypal_token(&$how = null) {
  global $shop;
  $how = 'answered';
  $store = 'shop' . shop_cart_id() . '_paypal_token';
  $kept = sv_read($store, array());
  $client = hash('sha256', $shop['paypalClientId'] . '|' . $shop['paypalApi']);
  if (isset($kept['access_token'], $kept['until'], $kept['client']) && is_string($kept['access_token']) && is_int($kept['until'])
      && $kept['client'] === $client && $kept['until'] > time()) return array('access_token' => $kept['access_token']);
  $token = shop_paypal_request('POST', '/v1/oauth2/token', 'grant_type=client_credentials', array(
      'Authorization: Basic ' . base64_encode($shop['paypalClientId'] . ':' . $shop['paypalSecret']),
      'Content-Type: application/x-www-form-urlencoded'), $how);
  if (!is_array($token) || !isset($token['access_token']) || !is_string($token['access_token'])) return null;
  $lifetime = isset($token['expires_in']) && is_int($token['expires_in']) ? $token['expires_in'] : 0;
  if ($lifetime > 120) {
    $until = time() + $lifetime - 60;
    $access = $token['access_token'];
    sv_update($store, array(), function (&$data) use ($access, $until, $client) {
      $data = array('access_token' => $access, 'until' => $until, 'client' => $client);
      return true;
    });
  }
  return $token;
}

// The PayPal orders this checkout made, with the shop's order number and the unpaid order they
// pay (keys "o" and PayPal's id, so that no id is taken for a list index); a return names one of
// them or is not taken. Kept for a day, and beyond it as long as the order they pay is kept (its
// payment or a mail of it still open: shop_unpaid_open); of at most 5,000, the oldest that pay
// no kept order go first.
const SHOP_PAYPAL_KEPT = 86400;
function shop_paypal_keep($id, $number, $unpaid) {
  return sv_update('shop' . shop_cart_id() . '_paypal_orders', array(), function (&$data) use ($id, $number, $unpaid) {
    $now = time();
    $kept = sv_read(shop_unpaid_store(), array());
    $pays = function ($o) use ($kept) {
      return is_array($o) && isset($o['unpaid']) && is_string($o['unpaid']) && isset($kept['u' . $o['unpaid']]) && shop_unpaid_valid($kept['u' . $o['unpaid']]);
    };
    foreach ($data as $k => $o)
      if (!is_array($o) || !isset($o['time']) || !is_int($o['time']) || ($o['time'] < $now - SHOP_PAYPAL_KEPT && !$pays($o))) unset($data[$k]);
    foreach ($data as $k => $o) {
      if (count($data) < 5000) break;
      if (!$pays($o) || !shop_unpaid_open($kept['u' . $o['unpaid']])) unset($data[$k]);
    }
    $data['o' . $id] = array('number' => $number, 'unpaid' => $unpaid, 'time' => $now);
    return true;
  }) === true;
}
// The record of a PayPal order this checkout made, or null.
function shop_paypal_known($id) {
  $data = sv_read('shop' . shop_cart_id() . '_paypal_orders', array());
  $key = 'o' . $id;
  if (!isset($data[$key]['time']) || !is_int($data[$key]['time'])) return null;
  if ($data[$key]['time'] >= time() - SHOP_PAYPAL_KEPT) return $data[$key];
  return isset($data[$key]['unpaid']) && is_string($data[$key]['unpaid']) && shop_unpaid($data[$key]['unpaid']) !== null ? $data[$key] : null;
}

// The orders to be paid with PayPal that the shop has (its mails went out): the cart, what the
// customer typed, the number and whether a copy went, under an id of 128 random bits that only
// the customer's page holds, so that they can pay again or choose another payment without
// ordering twice. Kept for a day after it was made or last settled, and beyond it while any
// matter of it is open (shop_unpaid_open): a payment PayPal holds as pending is followed until
// PayPal decides, and a mail due of it until it went or the owner was told otherwise. Of at most
// 5,000 the oldest with nothing open go first; those with something open are bounded by the
// site's orders.
//
// A record says how its payment stands ('state'): 'unpaid'; 'capturing' or 'changing' while one
// request, holding the claim 'claim' since 'since', asks PayPal for the payment or mails the shop
// another payment; 'paid' (by the PayPal order 'paidBy') or 'changed' (to the payment 'payment');
// 'pending' while PayPal holds the capture of the PayPal order 'pendingBy' as pending (not paid:
// each later return or reload asks PayPal again; 'declined' lists the PayPal orders whose
// capture PayPal declined then, and the order is unpaid again);
// 'held' when PayPal reported a payment that is not the order's ('held': the PayPal order and what
// PayPal reported), which the shop's owner checks by hand.
// It lists every PayPal order made for it ('paypal': id => the attempt of its capture; 'amounts':
// id => the cents and currency PayPal was asked for), and once it is paid, changed or held none of
// them is captured any more: an order has one capture at most. The captures whose outcome is not
// known are listed too ('unsure': id => why; 'tries': id => how often it stayed unsure). The mails
// that must reach the shop's owner (a payment to check by hand, under the PayPal order's id; a
// payment that came, under "paid:" and its id) are listed in 'told' (true once the mail went,
// false while a payment's mail is due), 'telling' (when a request began to mail it) and 'untold'
// (how many tries failed). The state changes only under the lock of the records, which is held
// for the decision alone, never while PayPal or the mail server is asked.
function shop_unpaid_store() { return 'shop' . shop_cart_id() . '_unpaid'; }
// A claim older than this ended with its request, so that another may take it over: the longest
// a claimed request can wait on others (a capture asks PayPal up to three times, for its token,
// for the payment and, for an order captured before, for the order; a change of payment holds one
// SMTP conversation), each within its bound, with a margin for the name lookups (the system
// resolver's own time-outs) and the records' locks.
function shop_claim_seconds() {
  return max(3 * shop_paypal_seconds(), SV_SMTP_SECONDS) + 60;
}
// A capture left unsure this often is told to the shop's owner, to be checked by hand.
const SHOP_UNSURE_TRIES = 3;
function shop_unpaid_keep($record) {
  $id = bin2hex(random_bytes(16));
  $kept = sv_update(shop_unpaid_store(), array(), function (&$data) use ($id, $record) {
    $now = time();
    foreach ($data as $k => $o) if (!shop_unpaid_valid($o)) unset($data[$k]);
    foreach ($data as $k => $o) {
      if (count($data) < 5000) break;
      if (!shop_unpaid_open($o)) unset($data[$k]);
    }
    $record['time'] = $now;
    $record['state'] = 'unpaid';
    $record['paypal'] = array();
    $data['u' . $id] = $record;
    return true;
  });
  return $kept === true ? $id : '';
}
function shop_unpaid_valid($o) {
  if (!is_array($o) || !isset($o['time'], $o['cart'], $o['values']) || !is_int($o['time']) || !is_string($o['cart']) || !is_array($o['values']))
    return false;
  $last = isset($o['settledAt']) && is_int($o['settledAt']) ? max($o['time'], $o['settledAt']) : $o['time'];
  return $last >= time() - SHOP_PAYPAL_KEPT || shop_unpaid_open($o);
}
// Whether the kept order `o` has a matter open: a payment not decided (pending at PayPal, being
// taken, or unsure), or a mail to the owner or a notice of one that did not go yet.
function shop_unpaid_open($o) {
  if (!is_array($o)) return false;
  $state = shop_unpaid_state($o);
  if (in_array($state, array('pending', 'capturing', 'changing'), true)) return true;
  if (!empty($o['unsure']) && $state === 'unpaid') return true;
  if (!empty($o['untold']) || !empty($o['noticeDue'])) return true;
  foreach (isset($o['told']) && is_array($o['told']) ? $o['told'] : array() as $key => $told)
    if ($told === false && empty($o['gaveUp'][$key])) return true;
  return false;
}
function shop_unpaid_state($o) {
  return isset($o['state']) && in_array($o['state'], array('unpaid', 'capturing', 'changing', 'pending', 'paid', 'changed', 'held'), true) ? $o['state'] : 'unpaid';
}
// The kept order `id`, whatever its payment's state, or null.
function shop_unpaid($id) {
  if (!is_string($id) || !preg_match('/^[0-9a-f]{32}$/D', $id)) return null;
  $data = sv_read(shop_unpaid_store(), array());
  $o = isset($data['u' . $id]) ? $data['u' . $id] : null;
  return shop_unpaid_valid($o) ? $o : null;
}
// Changes the kept order `id` under the records' lock: $change gets the record (state made
// plain) by reference and answers true to store it or any other value to keep it as it was.
// Answers what $change answered, 'gone' for an order the shop does not keep, or 'store'.
function shop_unpaid_change($id, $change) {
  if (!is_string($id) || !preg_match('/^[0-9a-f]{32}$/D', $id)) return 'gone';
  $answer = null;
  $result = sv_update(shop_unpaid_store(), array(), function (&$data) use ($id, $change, &$answer) {
    $key = 'u' . $id;
    if (!isset($data[$key]) || !shop_unpaid_valid($data[$key])) { $answer = 'gone'; return 'gone'; }
    $record = $data[$key];
    $record['state'] = shop_unpaid_state($record);
    // A record kept before records listed their PayPal orders takes each order kept for it.
    if (!isset($record['paypal']) || !is_array($record['paypal'])) {
      $record['paypal'] = array();
      $record['unlisted'] = true;
    }
    // A claim whose request ended without recording its outcome is given up.
    if (($record['state'] === 'capturing' || $record['state'] === 'changing')
        && (!isset($record['since']) || !is_int($record['since']) || $record['since'] < time() - shop_claim_seconds())) {
      $record['stale'] = $record['state'];
      $record['state'] = 'unpaid';
    }
    $answer = $change($record);
    if ($answer !== true) return 'kept';
    $data[$key] = $record;
    return true;
  });
  // The records could not be locked or written: nothing was decided.
  if ($answer === null || ($answer === true && $result !== true)) return 'store';
  return $answer;
}
// Claims the kept order `id` for one request (`kind` 'capturing' or 'changing'); answers the
// claim's token, or the state that refuses it ('capturing', 'changing', 'paid', 'changed', 'gone',
// 'store'), with the record as it stood in $record. $accept (optional) gets the unpaid record by
// reference and answers true, or a text of its own that refuses the claim.
function shop_unpaid_claim($id, $kind, &$record, $accept = null) {
  $token = bin2hex(random_bytes(8));
  $seen = null;
  $answer = shop_unpaid_change($id, function (&$r) use ($kind, $token, $accept, &$seen) {
    $seen = $r;
    if ($r['state'] !== 'unpaid') return $r['state'];
    if ($accept !== null) {
      $why = $accept($r);  // may change the record it claims
      if ($why !== true) return $why;
    }
    unset($r['stale']);
    $r['state'] = $kind;
    $r['claim'] = $token;
    $r['since'] = time();
    $seen = $r;
    return true;
  });
  $record = $seen;
  return $answer === true ? $token : $answer;
}
// Ends the claim `token` of the kept order `id`: $settle changes the claimed record (its state
// set back to 'unpaid' first) and answers true; false when the claim was no longer this
// request's (given up as stale and taken by another), so that nothing of it is recorded.
function shop_unpaid_settle($id, $token, $settle) {
  return shop_unpaid_change($id, function (&$r) use ($token, $settle) {
    if (!isset($r['claim']) || $r['claim'] !== $token || ($r['state'] !== 'capturing' && $r['state'] !== 'changing'
        && !isset($r['stale']))) return false;
    $r['state'] = 'unpaid';
    unset($r['claim'], $r['since'], $r['stale']);
    return $settle($r);
  }) === true;
}

// Takes the payment the customer approved at PayPal, asking once with the request id
// `requestId`, so that PayPal takes a repeated request (a reload, a request that lost its answer)
// only once. Answers:
// - 'completed' once PayPal reports the payment taken as the shop asked it: the answer names the
//   PayPal order `order` and its captures add up to `expected` (cents and currency code), also
//   when PayPal says the order was captured before and the order, asked of PayPal, shows that;
// - 'pending' when PayPal took that payment in hand but holds its capture as pending, and
//   'declined' when PayPal declined the capture (shop_paypal_matches);
// - 'mismatch' when PayPal reports a payment taken, but not that one (another amount, currency
//   or PayPal order): $why says what PayPal reported, for the shop's owner;
// - 'refused' when PayPal answered without taking it;
// - 'unanswered' when the capture did not reach PayPal or PayPal could not take it (no token, no
//   connection, PayPal unavailable);
// - 'busy' when PayPal was not asked, as the site's places for waiting on it were all taken: the
//   site asks again shortly by itself (shop_return_follow);
// - 'unsure' when the request may have reached PayPal but what it did is not known, so that the
//   payment may have been taken and the same request id is asked again before the order is paid
//   any other way. $why says why: 'lost' (no answer), 'unreadable' (an answer came that cannot
//   be read, such as a gateway's page in place of PayPal's JSON) or 'busy' (409: PayPal is still
//   at an earlier request under this id, whose payment may go through).
function shop_paypal_capture($order, $requestId, $expected, &$why = null) {
  $why = '';
  if (!preg_match('/^[A-Za-z0-9-]{1,64}$/D', $order)) return 'refused';
  $token = shop_paypal_token($how);
  if ($token === null) return $how === 'busy' ? 'busy' : 'unanswered';
  $auth = 'Authorization: Bearer ' . $token['access_token'];
  $answer = shop_paypal_request('POST', '/v2/checkout/orders/' . $order . '/capture', '{}', array(
      $auth, 'Content-Type: application/json', 'Prefer: return=representation', 'PayPal-Request-Id: ' . $requestId), $how, $status);
  if ($how === 'busy') return 'busy';
  if ($how === 'lost') { $why = 'lost'; return 'unsure'; }
  if ($status === 409) { $why = 'busy'; return 'unsure'; }
  if ($how === 'unreadable' && $status >= 200 && $status < 300) { $why = 'unreadable'; return 'unsure'; }
  if (!is_array($answer)) return 'unanswered';
  if (isset($answer['status']) && $answer['status'] === 'COMPLETED') return shop_paypal_matches($answer, $order, $expected, $why);
  $before = false;
  if (isset($answer['details']) && is_array($answer['details'])) {
    foreach ($answer['details'] as $detail)
      if (is_array($detail) && isset($detail['issue']) && $detail['issue'] === 'ORDER_ALREADY_CAPTURED') $before = true;
  }
  if (!$before) return 'refused';
  // Captured before, under another request: PayPal holds the payment, and what it took is read
  // from the order itself. Until that is known the payment is unsure, never refused.
  $known = shop_paypal_request('GET', '/v2/checkout/orders/' . $order, null, array($auth), $how, $status);
  if (!is_array($known) || !isset($known['status']) || $known['status'] !== 'COMPLETED') {
    $why = $how === 'answered' || $how === 'unreadable' ? 'unreadable' : 'lost';
    return 'unsure';
  }
  return shop_paypal_matches($known, $order, $expected, $why);
}

// What PayPal holds now of the PayPal order `order`, asked of the order itself: an outcome of
// shop_paypal_matches, or 'unsure' while PayPal cannot be asked or its answer cannot be read.
// Takes nothing: a payment PayPal holds as pending is only looked at until it completes.
function shop_paypal_look($order, $expected, &$why = null) {
  $why = '';
  if (!preg_match('/^[A-Za-z0-9-]{1,64}$/D', $order)) return 'unsure';
  $token = shop_paypal_token();
  if ($token === null) return 'unsure';
  $known = shop_paypal_request('GET', '/v2/checkout/orders/' . $order, null, array('Authorization: Bearer ' . $token['access_token']), $how, $status);
  if (!is_array($known) || !isset($known['status']) || $known['status'] !== 'COMPLETED') return 'unsure';
  return shop_paypal_matches($known, $order, $expected, $why);
}

// Whether PayPal's completed order `answer` took the payment `expected` (cents and currency code)
// for the PayPal order `order`: 'completed', 'pending' when it is that payment but PayPal still
// holds a capture of it as pending (PayPal has not credited it: it is not paid), 'declined' when
// PayPal declined every capture of it and took nothing, or 'mismatch' with $why saying what
// PayPal reported. The payments weighed are the order's captures that PayPal holds or is taking
// (completed or pending); every one of them must be in the expected currency, and they must add
// up to it; only when all of them are completed is the order paid.
function shop_paypal_matches($answer, $order, $expected, &$why) {
  $taken = array();
  $told = array();
  $pending = false;
  $declined = false;
  $units = isset($answer['purchase_units']) && is_array($answer['purchase_units']) ? $answer['purchase_units'] : array();
  foreach ($units as $unit) {
    $captures = is_array($unit) && isset($unit['payments']['captures']) && is_array($unit['payments']['captures']) ? $unit['payments']['captures'] : array();
    foreach ($captures as $capture) {
      if (is_array($capture) && isset($capture['status']) && in_array($capture['status'], array('DECLINED', 'FAILED'), true)) $declined = true;
      if (!is_array($capture) || !isset($capture['status']) || !in_array($capture['status'], array('COMPLETED', 'PENDING'), true)) continue;
      if ($capture['status'] === 'PENDING') $pending = true;
      $amount = isset($capture['amount']) && is_array($capture['amount']) ? $capture['amount'] : array();
      $currency = isset($amount['currency_code']) && is_string($amount['currency_code']) && preg_match('/^[A-Z]{3}$/D', $amount['currency_code'])
          ? $amount['currency_code'] : '?';
      $value = isset($amount['value']) && is_string($amount['value']) && preg_match('/^\d{1,12}(\.\d{1,3})?$/D', $amount['value']) ? $amount['value'] : '?';
      $told[] = $value . ' ' . $currency;
      $taken[$currency] = (isset($taken[$currency]) ? $taken[$currency] : 0) + ($value === '?' ? -1 : shop_cents($value));
    }
  }
  $id = isset($answer['id']) && is_string($answer['id']) ? $answer['id'] : '';
  if ($id === $order && count($taken) === 0 && $declined) return 'declined';
  if ($id === $order && count($taken) === 1 && isset($taken[$expected['currency']]) && $taken[$expected['currency']] === $expected['cents'])
    return $pending ? 'pending' : 'completed';
  $named = preg_match('/^[A-Za-z0-9-]{1,64}$/D', $id) ? $id : '?';
  $why = sv_text('ShopMailPaypalReported', count($told) ? implode(', ', $told) : sv_text('ShopMailPaypalNoAmount'), $named);
  return 'mismatch';
}

// Where PayPal sends the customer back: this checkout under the site's own address, never under
// the Host header, which is the visitor's to choose; over https where the site's address or this
// request uses it. Null when the build knew no address for the site.
function shop_paypal_return_url() {
  global $shop;
  $site = (string)$shop['siteAddress'];
  $parts = parse_url($site);
  if ($site === '' || preg_match('/[\x00-\x20\x7f]/', $site) || !is_array($parts) || !isset($parts['scheme'], $parts['host'])
      || !preg_match('/^https?$/iD', $parts['scheme']) || isset($parts['user']) || isset($parts['pass'])) return null;
  $scheme = sv_https() || strtolower($parts['scheme']) === 'https' ? 'https' : 'http';
  $rest = preg_replace('/[?#].*$/sD', '', substr($site, strlen($parts['scheme'])));
  return $scheme . rtrim($rest, '/') . '/' . $shop['checkoutPath'] . '?action=paypalReturn';
}
// A new PayPal order of the figures, kept as paying the kept order `unpaid`: its id and the
// address where the customer approves it, or null when PayPal could not be asked.
function shop_paypal_order($figures, $number, $returnUrl, $unpaid) {
  global $shop;
  $token = shop_paypal_token();
  if ($token === null) return null;
  $value = shop_paypal_value($figures['total']);
  $order = array('intent' => 'CAPTURE',
                 'purchase_units' => array(array('reference_id' => $number !== '' ? $number : 'order',
                     'amount' => array('currency_code' => shop_paypal_currency(), 'value' => $value))),
                 'application_context' => array('brand_name' => $shop['shopName'], 'return_url' => $returnUrl,
                                                'cancel_url' => $returnUrl));
  $answer = shop_paypal_request('POST', '/v2/checkout/orders', json_encode($order, JSON_INVALID_UTF8_SUBSTITUTE), array(
      'Authorization: Bearer ' . $token['access_token'], 'Content-Type: application/json'));
  if (!is_array($answer) || !isset($answer['links']) || !is_array($answer['links']) || !isset($answer['id'])
      || !is_string($answer['id']) || !preg_match('/^[A-Za-z0-9-]{1,64}$/D', $answer['id'])) return null;
  foreach ($answer['links'] as $link) {
    if (isset($link['rel'], $link['href']) && $link['rel'] === 'approve' && is_string($link['href'])) {
      return shop_paypal_keep($answer['id'], $number, $unpaid) ? array('id' => $answer['id'], 'approve' => $link['href']) : null;
    }
  }
  return null;
}

// --- Pages.

// Every page the checkout answers with: the site's name, the answer as the page's main content
// and the way back to the page the customer came from.
function shop_page($title, $body, $status = 200) {
  global $shop, $text;
  http_response_code($status);
  $charset = $shop['htmlCharset'] !== '' ? $shop['htmlCharset'] : 'utf-8';
  header('Content-Type: text/html; charset=' . $charset);
  header('X-Content-Type-Options: nosniff');
  echo "<!DOCTYPE html>\n<html lang=\"" . shop_h(sv_lang()) . "\">\n<head>\n<meta charset=\"" . $charset . "\">\n"
      . "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" . $title . "</title>\n"
      . "<link rel=\"stylesheet\" href=\"style.css\">\n<link rel=\"stylesheet\" href=\"../global_style.css\">\n</head>\n"
      . "<body class=\"shopCheckout\">\n<main>\n<h1 class=\"shopSiteName\">" . shop_h($shop['siteName']) . "</h1>\n"
      . "<div class=\"shopWindow " . shop_h($shop['storeClass']) . "\">\n" . $body . "\n</div>\n"
      . "<p class=\"shopBack\"><a href=\"" . shop_h(sv_back_address($shop['siteAddress'], $shop['startPage'])) . "\">"
      . ($text['back'] !== '' ? $text['back'] : shop_h(sv_text('BackToWebsite'))) . "</a></p>\n</main>\n</body>\n</html>\n";
}

function shop_json($data, $status = 200) {
  http_response_code($status);
  header('Content-Type: application/json; charset=UTF-8');
  header('Cache-Control: no-store');
  echo json_encode($data, JSON_INVALID_UTF8_SUBSTITUTE);
}

function shop_summary_json($figures) {
  global $text, $shop;
  $lines = array();
  foreach ($figures['lines'] as $line)
    $lines[] = array('id' => $line['id'], 'name' => $line['name'], 'quantity' => $line['quantity'],
                     'price' => shop_money($line['price']), 'total' => shop_money($line['total']));
  $count = 0;
  foreach ($figures['lines'] as $line) $count += $line['quantity'];
  return array('lines' => $lines, 'count' => $count, 'subtotal' => shop_money($figures['subtotal']),
               'discount' => $figures['discount'] > 0 ? shop_money($figures['discount']) : '',
               'shipping' => shop_money($figures['shipping']), 'fee' => shop_money($figures['fee']),
               'tax' => shop_money($figures['tax']), 'total' => shop_money($figures['total']),
               'totalCents' => $figures['total']);
}

function shop_field($name, $caption, $type, $required, $value) {
  return '<p><label for="' . $name . '">' . $caption . '</label><br><input type="' . $type . '" id="' . $name
      . '" name="' . $name . '" value="' . shop_h($value) . '"' . ($required ? ' required' : '') . "></p>\n";
}

// One charge of an order as a line of its own, its amount in a span that the order form's script
// fills; a line given as not shown is there, hidden, for a choice that brings that charge.
function shop_charge_line($class, $caption, $amount, $shown) {
  return '<p class="shopCharge ' . $class . '"' . ($shown ? '' : ' hidden') . '>' . $caption . ': <span class="shopAmount">'
      . $amount . "</span></p>\n";
}

// The order's lines and figures, each charge on its own line before the total. On the order form
// (`form`) the figures follow the customer's choices: every charge a choice can bring has its line.
function shop_review($figures, $form = false) {
  global $text, $shop;
  $out = "<table class=\"shopTable\">\n<tr><th>" . $text['items'] . '</th><th>' . $text['quantity'] . '</th><th>'
      . $text['itemPrice'] . '</th><th>' . $text['itemTotal'] . "</th></tr>\n";
  foreach ($figures['lines'] as $line)
    $out .= '<tr><td>' . shop_h($line['name']) . '</td><td>' . $line['quantity'] . '</td><td>' . shop_money($line['price'])
        . '</td><td>' . shop_money($line['total']) . "</td></tr>\n";
  $out .= "</table>\n<div class=\"shopFigures\"" . ($form ? ' aria-live="polite"' : '') . ">\n"
      . shop_charge_line('shopSubtotal', $text['subTotal'], shop_money($figures['subtotal']), true);
  if ($figures['discount'] > 0)
    $out .= shop_charge_line('shopDiscount', $figures['discountCaption'], '-' . shop_money($figures['discount']), true);
  if ($shop['hasShippingFee']) $out .= shop_charge_line('shopShipping', $text['shippingFee'], shop_money($figures['shipping']), true);
  $anyFee = false;
  foreach (shop_payments() as $payment) if ($payment['fee'] > 0) $anyFee = true;
  if ($figures['fee'] > 0 || ($form && $anyFee))
    $out .= shop_charge_line('shopFee', $text['payment'], shop_money($figures['fee']), $figures['fee'] > 0);
  $out .= shop_charge_line('shopTax', $shop['taxIncluded'] ? $text['taxShort'] : $text['taxValue'], shop_money($figures['tax']), true);
  $out .= '<p class="shopTotal"><strong>' . $text['estimatedTotal'] . ': <span class="shopAmount">' . shop_money($figures['total'])
      . "</span></strong></p>\n</div>\n";
  return $out;
}

function shop_order_form($figures, $cartJson, $values, $message, $hidden = array()) {
  global $text, $shop;
  $v = function ($name) use ($values) { return isset($values[$name]) ? (string)$values[$name] : ''; };
  $out = ($message !== '' ? '<p class="shopError">' . $message . "</p>\n" : '') . shop_review($figures, true)
      . ($text['additionalInformationReview'] !== '' ? '<p>' . $text['additionalInformationReview'] . "</p>\n" : '')
      . '<form method="post" action="' . shop_h(basename(isset($_SERVER['SCRIPT_NAME']) ? $_SERVER['SCRIPT_NAME'] : 'checkout' . shop_cart_id() . '.php')) . "\">\n<input type=\"hidden\" name=\"action\" value=\"order\">\n"
      . '<input type="hidden" name="cart" value="' . shop_h($cartJson) . "\">\n"
      . '<input type="hidden" name="shownTotal" value="' . $figures['total'] . "\">\n"
      . implode('', array_map(function ($name) use ($hidden) {
          return '<input type="hidden" name="' . shop_h($name) . '" value="' . shop_h($hidden[$name]) . "\">\n";
        }, array_keys($hidden)))
      . '<input type="hidden" name="svStamp" value="' . shop_h(sv_stamp('checkout' . shop_cart_id()) !== '' ? sv_stamp('checkout' . shop_cart_id()) : SV_NO_STAMP) . "\">\n"
      . '<div class="formTrap" aria-hidden="true" style="position:absolute;left:-10000px;width:1px;height:1px;overflow:hidden;">'
      . '<input type="text" name="svWebsite" value="" tabindex="-1" autocomplete="off"></div>' . "\n"
      . '<h2>' . $text['personalInformation'] . "</h2>\n";
  if ($text['company'] !== '') $out .= shop_field('company', $text['company'], 'text', false, $v('company'));
  if ($text['vatId'] !== '') $out .= shop_field('vatid', $text['vatId'], 'text', false, $v('vatid'));
  $out .= shop_field('firstname', $text['firstName'], 'text', true, $v('firstname'))
      . shop_field('lastname', $text['lastName'], 'text', true, $v('lastname'))
      . shop_field('street', $text['street'], 'text', true, $v('street'))
      . shop_field('zip', $text['zip'], 'text', true, $v('zip'))
      . shop_field('city', $text['city'], 'text', true, $v('city'));
  if ($text['state'] !== '') $out .= shop_field('state', $text['state'], 'text', false, $v('state'));
  $out .= '<p><label for="country">' . $text['country'] . "</label><br><select id=\"country\" name=\"country\">\n";
  foreach (shop_countries() as $i => $country)
    $out .= '<option value="' . $i . '"' . ($v('country') === (string)$i ? ' selected' : '') . '>' . shop_h($country['name']) . "</option>\n";
  $out .= "</select></p>\n" . shop_field('phone', $text['phone'], 'tel', false, $v('phone'))
      . shop_field('mail', $text['mail'], 'email', true, $v('mail'))
      . shop_field('mail2', $text['reenterMail'], 'email', true, $v('mail2'));
  $out .= '<p><label for="payment">' . $text['payment'] . "</label><br><select id=\"payment\" name=\"payment\">\n";
  foreach (shop_payments() as $i => $payment)
    $out .= '<option value="' . $i . '"' . ($v('payment') === (string)$i ? ' selected' : '') . '>' . shop_h($payment['name'])
        . ($payment['fee'] > 0 ? ' (+' . shop_money($payment['fee']) . ')' : '') . "</option>\n";
  $out .= "</select></p>\n";
  if ($text['comment'] !== '')
    $out .= '<p><label for="comment">' . $text['comment'] . '</label><br><textarea id="comment" name="comment" rows="4" cols="40">'
        . shop_h($v('comment')) . "</textarea></p>\n";
  $out .= '<p><input type="checkbox" id="conditions" name="conditions" value="1" required> <label for="conditions">'
      . $text['conditions'] . "</label></p>\n";
  if ($text['additionalConditions'] !== '')
    $out .= '<p><input type="checkbox" id="conditions2" name="conditions2" value="1" required> <label for="conditions2">'
        . $text['additionalConditions'] . "</label></p>\n";
  $out .= '<p>' . $text['conditionsInfo'] . "</p>\n<p><button type=\"submit\">" . $text['submitOrder'] . "</button></p>\n</form>\n"
      . '<script src="checkout.js"></script>';
  return $out;
}

// The customer's details as the order mail lists them, by the shop's captions.
function shop_customer($values, $figures) {
  global $text;
  $customer = array($text['company'] => $values['company'], $text['vatId'] => $values['vatid'],
                    $text['firstName'] => $values['firstname'], $text['lastName'] => $values['lastname'],
                    $text['street'] => $values['street'], $text['zip'] => $values['zip'], $text['city'] => $values['city'],
                    $text['state'] => $values['state'], $text['country'] => $figures['country']['name'],
                    $text['phone'] => $values['phone'], $text['mail'] => $values['mail'],
                    $text['payment'] => $figures['payment']['name'], $text['comment'] => $values['comment']);
  unset($customer['']);
  return $customer;
}

// What the confirmation says of the customer's copy, once: that it went, and where, or that none
// went and why (`how`: 'sent', 'refused' by the mail server for `address`, 'unreached' when the
// mail server did not answer in time or the connection to it was lost, 'busy' when the mail
// server was not asked as others waited on it as long as the site lets them, or 'capped' by the
// site's limit of copies in `window`), so that the customer keeps the page instead of waiting for
// a mail. The shop's own thanks go with the copy itself.
function shop_copy_lines($how, $address, $window) {
  if ($how === 'sent') return "<p class=\"shopCopy\">" . shop_h(sv_text('ShopCopySent', $address)) . "</p>\n";
  if ($how === 'refused') return "<p class=\"shopCopy\">" . shop_h(sv_text('ShopCopyRefused', $address)) . "</p>\n";
  if ($how === 'unreached') return "<p class=\"shopCopy\">" . shop_h(sv_text('ShopCopyUnreached', $address)) . "</p>\n";
  if ($how === 'busy') return "<p class=\"shopCopy\">" . shop_h(sv_text('ShopCopyBusy', $address)) . "</p>\n";
  return '<p class="shopCopy">' . shop_h(sv_text('ShopNoCopy', sv_window_within($window))) . "</p>\n";
}
// How the copy of the kept order `record` went, as shop_copy_lines takes it.
function shop_copy_how($record) {
  if (!empty($record['copy'])) return 'sent';
  if (!empty($record['copyBusy'])) return 'busy';
  if (!empty($record['copyUnreached'])) return 'unreached';
  return !empty($record['copyRefused']) ? 'refused' : 'capped';
}
// On a page of a kept order that does not confirm it: that its copy could not be mailed, since
// only this page holds the order then.
function shop_copy_note($record) {
  return $record !== null && in_array(shop_copy_how($record), array('refused', 'unreached', 'busy'), true)
      ? shop_copy_lines(shop_copy_how($record), (string)$record['values']['mail'], '') : '';
}

// The page of an order the shop has: `lead` (markup) says what happened, then the order's number
// and its figures.
function shop_confirmation($figures, $number, $lead, $status = 200) {
  shop_page(shop_h(sv_text('ShopThanks')), $lead
      . ($number !== '' ? '<p class="shopNumber">' . shop_h(sv_text('ShopOrderNumber', $number)) . "</p>\n" : '')
      . shop_review($figures) . '<script>try { localStorage.removeItem("shopCart' . shop_cart_id() . '"); } catch (e) {}</script>', $status);
}

// The figures of a kept unpaid order, paid by the payment `paymentIndex`; null when its cart no
// longer holds (a product gone since).
function shop_unpaid_figures($record, $paymentIndex) {
  global $text;
  $error = '';
  $lines = shop_read_cart($record['cart'], $error);
  if ($error !== '') return null;
  $v = $record['values'];
  $withVatId = $text['vatId'] !== '' && isset($v['vatid']) && $v['vatid'] !== '';
  return shop_figures($lines, isset($v['country']) ? intval($v['country']) : 0, $paymentIndex, $withVatId);
}

// The page of an order whose PayPal payment did not come: what happened, the order kept as unpaid
// with its number and figures, and the ways on: PayPal once more, or another of the shop's
// payments.
function shop_unpaid_page($message, $unpaid, $record, $status = 502) {
  global $text;
  $out = '<p class="shopError">' . shop_h($message) . "</p>\n" . shop_copy_note($record);
  $figures = $record !== null ? shop_unpaid_figures($record, isset($record['values']['payment']) ? intval($record['values']['payment']) : 0) : null;
  if ($record !== null && $record['number'] !== '') $out .= '<p class="shopNumber">' . shop_h(sv_text('ShopOrderNumber', $record['number'])) . "</p>\n";
  if ($figures !== null) $out .= shop_review($figures);
  $self = shop_h(basename(isset($_SERVER['SCRIPT_NAME']) ? $_SERVER['SCRIPT_NAME'] : 'checkout' . shop_cart_id() . '.php'));
  if ($unpaid !== '' && $figures !== null) {
    $out .= '<form method="post" action="' . $self . '" class="shopPayAgain"><input type="hidden" name="action" value="paypalAgain">'
        . '<input type="hidden" name="unpaid" value="' . shop_h($unpaid) . '"><p><button type="submit">' . shop_h(sv_text('ShopPayAgain'))
        . "</button></p></form>\n";
    $others = '';
    foreach (shop_payments() as $i => $payment) {
      if (!empty($payment['paypal'])) continue;
      $others .= '<option value="' . $i . '">' . shop_h($payment['name']) . ($payment['fee'] > 0 ? ' (+' . shop_money($payment['fee']) . ')' : '') . "</option>\n";
    }
    if ($others !== '')
      $out .= '<form method="post" action="' . $self . '" class="shopOtherPayment"><input type="hidden" name="action" value="otherPayment">'
          . '<input type="hidden" name="unpaid" value="' . shop_h($unpaid) . '"><p><label for="otherPayment">' . $text['payment']
          . "</label><br><select id=\"otherPayment\" name=\"payment\">\n" . $others . '</select></p><p><button type="submit">'
          . shop_h(sv_text('ShopOtherPayment')) . "</button></p></form>\n";
  }
  shop_page($text['checkout'], $out, $status);
}

// Hands an order the shop has to PayPal: a new PayPal order for its figures, listed in its kept
// record, and the customer sent there; where PayPal cannot be asked, the order's page says so and
// offers the ways on. An order paid or changed meanwhile (by another return or another payment
// while PayPal was asked) keeps the new PayPal order out of its list, so that it is never captured,
// and the page says how the order stands.
function shop_to_paypal($figures, $number, $unpaid, $record) {
  $made = $unpaid !== '' ? shop_paypal_order($figures, $number, shop_paypal_return_url(), $unpaid) : null;
  if ($made === null || !preg_match('#^https?://#', $made['approve'])) {
    shop_unpaid_page(sv_text('ShopPaypalUnreachable'), $unpaid, $record);
    return;
  }
  $id = $made['id'];
  $seen = null;
  $asked = array('cents' => $figures['total'], 'currency' => shop_paypal_currency());
  $listed = shop_unpaid_change($unpaid, function (&$r) use ($id, $asked, &$seen) {
    $seen = $r;
    if (in_array($r['state'], array('paid', 'changed', 'held', 'pending'), true)) return $r['state'];
    // A capture of another PayPal order that may have taken the payment keeps this one out.
    if (!empty($r['unsure'])) return 'unsure';
    $r['paypal'][$id] = 0;
    $r['amounts'][$id] = $asked;
    return true;
  });
  if ($listed !== true) {
    if ($seen !== null && in_array($listed, array('paid', 'changed', 'held', 'pending', 'unsure'), true)) shop_claim_refused($listed, $unpaid, $seen, '');
    else shop_unpaid_page(sv_text('ShopPaypalUnreachable'), $unpaid, $record);
    return;
  }
  header('Location: ' . str_replace(array("\r", "\n"), '', $made['approve']), true, 303);
}

// The page of a kept order that is paid or whose payment was changed, for a request that would
// pay it (once more): it says how the order stands, and that nothing was taken by this request.
// `order` is the PayPal order the request came back from ('' for none).
function shop_settled_page($unpaid, $record, $order) {
  $payments = shop_payments();
  $number = (string)$record['number'];
  if ($record['state'] === 'paid') {
    $same = $order !== '' && isset($record['paidBy']) && $record['paidBy'] === $order;
    // The mail that the payment came is tried again while it did not go.
    $paidBy = isset($record['paidBy']) ? (string)$record['paidBy'] : '';
    $state = '';
    $told = !isset($record['told']['paid:' . $paidBy]) || shop_tell_owner_paid($unpaid, $paidBy, false, $state);
    $lead = '<p>' . shop_h(sv_text($same ? 'ShopAlreadyPaid' : 'ShopPaidBefore')) . "</p>\n" . shop_paid_untold_line($told, $state);
    $figures = shop_unpaid_figures($record, intval($record['values']['payment']));
    if ($figures === null) {
      shop_page(shop_h(sv_text('ShopThanks')), $lead . ($number !== '' ? '<p class="shopNumber">' . shop_h(sv_text('ShopOrderNumber', $number)) . '</p>' : ''), $same ? 200 : 409);
      return;
    }
    shop_confirmation($figures, $number, $lead, $same ? 200 : 409);
    return;
  }
  $index = isset($record['payment']) && is_int($record['payment']) ? $record['payment'] : -1;
  $name = isset($payments[$index]) ? $payments[$index]['name'] : '';
  $figures = isset($payments[$index]) ? shop_unpaid_figures($record, $index) : null;
  $lead = '<p>' . shop_h(sv_text('ShopPaymentWasChanged', $name)) . "</p>\n";
  if ($figures === null) {
    shop_page(shop_h(sv_text('ShopThanks')), $lead . ($number !== '' ? '<p class="shopNumber">' . shop_h(sv_text('ShopOrderNumber', $number)) . '</p>' : ''), 409);
    return;
  }
  shop_confirmation($figures, $number, $lead, 409);
}

// The page of a kept order that another request is paying just now (a capture at PayPal, or
// another payment being mailed to the shop): nothing was done by this one.
function shop_busy_page($record, $state) {
  global $text;
  $number = $record !== null ? (string)$record['number'] : '';
  shop_page($text['checkout'], '<p class="shopError">' . shop_h(sv_text($state === 'changing' ? 'ShopBeingChanged' : 'ShopBeingConfirmed')) . "</p>\n"
      . ($number !== '' ? '<p class="shopNumber">' . shop_h(sv_text('ShopOrderNumber', $number)) . "</p>\n" : ''), 409);
}

// How a request that would pay the kept order `unpaid` is answered when its claim was refused
// (`why`: the order's state, 'gone' or 'store').
function shop_claim_refused($why, $unpaid, $record, $order) {
  global $text;
  if ($why === 'paid' || $why === 'changed') { shop_settled_page($unpaid, $record, $order); return; }
  // A mail to the owner that did not go before is tried again, and the page says how it went.
  if ($why === 'held') {
    shop_tell_owner_check($unpaid, isset($record['held']['order']) ? (string)$record['held']['order'] : '');
    shop_held_page(shop_unpaid_now($unpaid, $record));
    return;
  }
  if ($why === 'pending') {
    shop_pending_asked($unpaid, $record);
    return;
  }
  if ($why === 'declined') {
    shop_unpaid_page(sv_text('ShopPaypalDeclined'), $unpaid, $record);
    return;
  }
  if ($why === 'unsure') {
    foreach (isset($record['unsure']) && is_array($record['unsure']) ? array_keys($record['unsure']) : array() as $id)
      shop_tell_owner_check($unpaid, (string)$id);
    shop_unsure_page(shop_unpaid_now($unpaid, $record), '');
    return;
  }
  if ($why === 'capturing' || $why === 'changing') { shop_busy_page($record, $why); return; }
  if ($why === 'store') { sv_cannot_store_page('utf-8', '', ''); return; }
  shop_page($text['checkout'], '<p class="shopError">' . shop_h(sv_text('ShopUnknownUnpaid')) . '</p>', 404);
}

// The cart `lines` as one key, whatever the order of its products.
function shop_cart_key($lines) {
  $cart = array();
  foreach ($lines as $line) $cart[(string)$line['id']] = (isset($cart[(string)$line['id']]) ? $cart[(string)$line['id']] : 0) + $line['quantity'];
  ksort($cart, SORT_STRING);
  return json_encode($cart);
}
// The kept order of the same cart for the same address whose PayPal payment is not decided yet
// (PayPal holds it as pending, or a capture of it may have been taken), or null: ordering the
// cart again would pay it twice once PayPal takes the first.
function shop_cart_waiting($lines, $mail) {
  $key = shop_cart_key($lines);
  foreach (sv_read(shop_unpaid_store(), array()) as $o) {
    if (!shop_unpaid_valid($o) || !isset($o['values']['mail']) || strcasecmp((string)$o['values']['mail'], $mail) !== 0) continue;
    $state = shop_unpaid_state($o);
    if ($state !== 'pending' && !($state === 'unpaid' && !empty($o['unsure']))) continue;
    $error = '';
    $kept = shop_read_cart($o['cart'], $error);
    if ($error === '' && shop_cart_key($kept) === $key) return $o;
  }
  return null;
}

// A refusal of the order form that keeps what the customer typed: the form again, with the
// reason above it.
function shop_refuse_order($status, $figures, $cartJson, $values, $message) {
  global $text;
  shop_page($text['checkout'], shop_order_form($figures, $cartJson, $values, shop_h($message)), $status);
}

// What the PayPal order `order` of the kept order `record` was made for: its cents and currency
// code, as PayPal was asked (an order kept before the amounts were listed: its figures now).
function shop_paypal_expected($record, $order) {
  if (isset($record['amounts'][$order]['cents'], $record['amounts'][$order]['currency']) && is_int($record['amounts'][$order]['cents'])
      && is_string($record['amounts'][$order]['currency'])) return $record['amounts'][$order];
  $figures = shop_unpaid_figures($record, isset($record['values']['payment']) ? intval($record['values']['payment']) : 0);
  return array('cents' => $figures !== null ? $figures['total'] : -1, 'currency' => shop_paypal_currency());
}

// Captures the PayPal order `order` of the kept order `unpaid` (as `record`), which this request
// claimed (`claim`), and records the outcome: paid; held for the owner when PayPal took another
// payment than the order's; a new attempt after PayPal's refusal; or the order marked unsure
// while a lost or unreadable answer may hide a payment taken. One request id for each attempt: a
// capture whose outcome is not known is asked again under the same id, which PayPal takes once;
// one PayPal refused is asked anew. Answers the capture's outcome, or 'taken over' when the
// claim had passed to another request (which records what it learns); $after is the record as
// this request left it.
function shop_paypal_take($unpaid, $claim, $order, $record, &$after = null) {
  $attempt = isset($record['paypal'][$order]) && is_int($record['paypal'][$order]) ? $record['paypal'][$order] : 0;
  $expected = shop_paypal_expected($record, $order);
  $outcome = shop_paypal_capture($order, 'shop' . shop_cart_id() . '-' . $order . '-' . $attempt, $expected, $why);
  $after = null;
  $settled = shop_unpaid_settle($unpaid, $claim, function (&$r) use ($outcome, $order, $why, $expected, &$after) {
    if (!isset($r['unsure']) || !is_array($r['unsure'])) $r['unsure'] = array();
    // A return that found PayPal's places taken is the site's to capture, shortly (shop_return_follow).
    if ($outcome === 'busy') $r['returned'][$order] = time();
    else unset($r['returned'][$order]);
    if (isset($r['returned']) && empty($r['returned'])) unset($r['returned']);
    if ($outcome === 'completed' || $outcome === 'mismatch' || $outcome === 'pending') {
      // PayPal has no way to void an order made to be captured (it lapses by itself): the
      // others are marked done, and an order paid or held captures none of them.
      $r['done'] = array_values(array_diff(array_map('strval', array_keys($r['paypal'])), array($order)));
      $r['unsure'] = array();
      $r['settledAt'] = time();
      if ($outcome === 'completed') {
        $r['state'] = 'paid';
        $r['paidBy'] = $order;
        $r['told']['paid:' . $order] = false;
      } elseif ($outcome === 'pending') {
        $r['state'] = 'pending';
        $r['pendingBy'] = $order;
      } else {
        $r['state'] = 'held';
        $r['held'] = array('order' => $order, 'reported' => $why, 'asked' => shop_paypal_value($expected['cents']) . ' ' . $expected['currency']);
      }
    } elseif ($outcome === 'declined') {
      $r['declined'][$order] = true;
      unset($r['unsure'][$order]);
    } elseif ($outcome === 'refused') {
      $r['paypal'][$order] = (is_int($r['paypal'][$order]) ? $r['paypal'][$order] : 0) + 1;
      unset($r['unsure'][$order]);
    } elseif ($outcome === 'unsure') {
      $r['unsure'][$order] = $why;
      $r['tries'][$order] = (isset($r['tries'][$order]) && is_int($r['tries'][$order]) ? $r['tries'][$order] : 0) + 1;
    }
    $after = $r;
    return true;
  });
  if (!$settled) return 'taken over';
  // The site's follower waits on PayPal in a place of its own, taking none of the customers':
  // it may capture at once, after this page.
  if ($outcome === 'busy') sv_matter_open(shop_matters_store(), 'c' . $unpaid . '|' . $order);
  // A payment PayPal holds as pending is the site's to follow until PayPal decides, whoever comes.
  if ($outcome === 'pending') sv_matter_open(shop_matters_store(), 'p' . $unpaid, sv_matter_wait(1));
  // A capture still unsure (also one PayPal could not be asked about now) or held tells the
  // owner, or tries again to tell them.
  if (isset($after['unsure'][$order]) || $after['state'] === 'held') shop_tell_owner_check($unpaid, $order);
  return $outcome;
}

// Mails the shop's owner of the kept order `unpaid` once: `key` names the mail in the record's
// lists, $due (the record) says whether it is due, $compose (the record) gives its subject, body
// and Reply-To. It counts as told only once the mail went, so that no page says the owner was
// told while nobody was. A mail that did not go is an open matter of the site ('m', with the
// order and the key): it is tried again on its own schedule after the pages of any visitor's
// requests (shop_matter_run, `queued`), or by the customer's own reload, and never holds another
// mail. Of requests at once one mails, and one that died mailing is given up after
// shop_claim_seconds(). A visitor's request makes one first try of the owner's mails at most;
// the tries after a failed one are the site's: they spend nothing of anyone's allowance, and all
// of the site's together are bounded by 'ownerMailRetries' in the site's hour and day. A mail the
// server refuses (by what it holds: the address is the owner's own) is tried 'ownerMailRefusals'
// times; then the owner is told of it by a short notice instead ('r'), and the order keeps it.
// Answers whether the owner has been told, by this request or before; $state says how it went:
// 'told', 'failed', 'gaveUp' (refused too often: told by the notice), 'notDue', 'later' (left to
// the site), 'busy' (another request is at it), 'limit' (past the site's bound) or 'store'.
function shop_tell_owner($unpaid, $key, $due, $compose, $queued = false, &$state = null) {
  global $shop;
  $record = null;
  $state = 'store';
  $mine = shop_unpaid_change($unpaid, function (&$r) use ($key, $due, $queued, &$record, &$state) {
    if (!empty($r['told'][$key])) return 'told';
    if (!empty($r['gaveUp'][$key])) return 'gaveUp';
    if (!$due($r)) {
      // A mail no longer due (a pending payment since settled) is not tried again.
      $state = 'notDue';
      if (!isset($r['untold'][$key])) return 'notDue';
      unset($r['untold'][$key]);
      if (empty($r['untold'])) unset($r['untold']);
      return true;
    }
    // This request has made its first try of another owner's mail: this one is the site's.
    if (!$queued && shop_owner_mail_tried()) {
      $state = 'later';
      if (isset($r['untold'][$key])) return 'later';
      $r['untold'][$key] = 0;
      return true;
    }
    if (isset($r['telling'][$key]) && is_int($r['telling'][$key]) && $r['telling'][$key] >= time() - shop_claim_seconds()) return 'busy';
    if (!empty($r['untold'][$key]) && !sv_site_ok('ownerMailRetries', 'ownerMailRetries')) return 'limit';
    $r['telling'][$key] = time();
    $record = $r;
    return true;
  });
  $matter = 'm' . $unpaid . '|' . $key;
  if ($mine !== true) $state = $mine === 'gone' ? 'notDue' : $mine;
  if (in_array($state, array('told', 'notDue', 'gaveUp'), true)) sv_matter_close(shop_matters_store(), $matter);
  if (in_array($state, array('later', 'limit'), true)) sv_matter_open(shop_matters_store(), $matter);
  if ($record === null) return $state === 'told';
  if (!$queued) shop_owner_mail_tried(true);
  list($subject, $body, $replyTo) = $compose($record);
  // A try for a page waits on the mail server only briefly: a server that does not answer soon
  // leaves the mail to the site's follower after the page, which has its own time.
  $sent = shop_send($shop['mail'], $subject, $body, $replyTo, $why, $queued ? SV_SMTP_SECONDS : sv_limit('ownerMailPageSeconds'));
  $gaveUp = false;
  shop_unpaid_change($unpaid, function (&$r) use ($key, $sent, $why, &$gaveUp) {
    unset($r['telling'][$key]);
    if (empty($r['telling'])) unset($r['telling']);
    if ($sent) {
      // The order is kept a day from its last matter's end, so that the customer's page still
      // answers after a late mail.
      $r['told'][$key] = true;
      $r['settledAt'] = time();
      unset($r['untold'][$key], $r['refusals'][$key]);
    } else {
      $r['untold'][$key] = (isset($r['untold'][$key]) && is_int($r['untold'][$key]) ? $r['untold'][$key] : 0) + 1;
      if ($why === 'refused') {
        $r['refusals'][$key] = (isset($r['refusals'][$key]) && is_int($r['refusals'][$key]) ? $r['refusals'][$key] : 0) + 1;
        if ($r['refusals'][$key] >= max(1, sv_limit('ownerMailRefusals'))) {
          $gaveUp = true;
          $r['gaveUp'][$key] = true;
          $r['noticeDue'][$key] = 0;
          unset($r['untold'][$key]);
        }
      }
    }
    if (empty($r['untold'])) unset($r['untold']);
    return true;
  });
  if ($sent) {
    $state = 'told';
    sv_matter_close(shop_matters_store(), $matter);
  } elseif ($gaveUp) {
    $state = 'gaveUp';
    sv_matter_close(shop_matters_store(), $matter);
    sv_matter_open(shop_matters_store(), 'r' . $unpaid . '|' . $key);
  } else {
    $state = 'failed';
    // A try for a page counts here, except one whose server did not answer in the page's brief
    // time: that one is the follower's at once. The follower counts its own (and lists one it met
    // first, such as the "paid" mail of a pending payment that completed).
    if ($queued) sv_matter_open(shop_matters_store(), $matter, sv_matter_wait(1));
    elseif ($why === 'unreached') sv_matter_open(shop_matters_store(), $matter);
    else sv_matter_failed(shop_matters_store(), $matter);
  }
  return $sent;
}

// Whether this request has made its first try of a mail to the shop's owner; with $set, notes it.
function shop_owner_mail_tried($set = false) {
  static $tried = false;
  if ($set) $tried = true;
  return $tried;
}

// The shop's open matters, each under a key of its own: 'p' and the kept order (a payment PayPal
// holds as pending, looked at again), 'm' the kept order, "|" and the mail's key (an owner's mail
// that did not go), 'r' likewise (a short notice that such a mail was refused), 'n' and a kind (a
// note of a condition of the site, such as 'mailboxFull').
function shop_matters_store() { return 'shop' . shop_cart_id() . '_matters'; }

// Tries the open matter `key` (sv_matters_follow): 'done', 'again' or 'wait'.
function shop_matter_run($key, $entry) {
  $kind = substr($key, 0, 1);
  $rest = (string)substr($key, 1);
  if ($kind === '!') return shop_owner_matter_died($rest, isset($entry['died']) && is_int($entry['died']) ? $entry['died'] : sv_matter_deaths_told());
  if ($kind === 'n') return shop_owner_note($rest, $entry['since']);
  if ($kind === 'p') return shop_pending_follow($rest);
  $bar = strpos($rest, '|');
  if ($bar === false) return 'done';
  $unpaid = substr($rest, 0, $bar);
  $mail = (string)substr($rest, $bar + 1);
  if ($kind === 'r') return shop_owner_notice($unpaid, $mail);
  if ($kind === 'c') return shop_return_follow($unpaid, $mail);
  if ($kind !== 'm' || shop_unpaid($unpaid) === null) return 'done';
  $state = 'failed';
  if (strncmp($mail, 'paid:', 5) === 0) shop_tell_owner_paid($unpaid, substr($mail, 5), true, $state);
  elseif (strncmp($mail, 'pending:', 8) === 0) shop_tell_owner_pending($unpaid, substr($mail, 8), true, $state);
  elseif (strncmp($mail, 'declined:', 9) === 0) shop_tell_owner_declined($unpaid, substr($mail, 9), true, $state);
  else shop_tell_owner_check($unpaid, $mail, true, $state);
  if (in_array($state, array('told', 'notDue', 'gaveUp'), true)) return 'done';
  if ($state === 'limit') return array('wait', 600);
  if ($state === 'busy') return array('wait', 60);
  return 'again';
}

// The shop's open matters as its kept orders hold them, for a matters store found damaged
// (sv_matters_mend): each pending payment, each return that waits for its capture, each owner's
// mail due and each notice of a refused one.
function shop_matters_rebuild() {
  $keys = array();
  foreach (sv_read(shop_unpaid_store(), array()) as $k => $o) {
    if (!is_string($k) || !preg_match('/^u[0-9a-f]{32}$/D', $k) || !shop_unpaid_valid($o)) continue;
    $id = substr($k, 1);
    $state = shop_unpaid_state($o);
    if ($state === 'pending' && isset($o['pendingBy'])) $keys[] = 'p' . $id;
    if ($state === 'unpaid' || $state === 'capturing')
      foreach (isset($o['returned']) && is_array($o['returned']) ? $o['returned'] : array() as $order => $since) $keys[] = 'c' . $id . '|' . $order;
    $mails = isset($o['untold']) && is_array($o['untold']) ? array_keys($o['untold']) : array();
    foreach (isset($o['told']) && is_array($o['told']) ? $o['told'] : array() as $mail => $told)
      if ($told === false && empty($o['gaveUp'][$mail])) $mails[] = $mail;
    foreach (array_unique(array_map('strval', $mails)) as $mail) $keys[] = 'm' . $id . '|' . $mail;
    foreach (isset($o['noticeDue']) && is_array($o['noticeDue']) ? array_keys($o['noticeDue']) : array() as $mail) $keys[] = 'r' . $id . '|' . $mail;
  }
  return $keys;
}

// What the open matter `key` is about, for the owner, in a few words of the site's language.
function shop_matter_what($key) {
  $kind = substr($key, 0, 1);
  $rest = (string)substr($key, 1);
  $bar = strpos($rest, '|');
  $unpaid = $bar === false ? $rest : substr($rest, 0, $bar);
  $record = preg_match('/^[0-9a-f]{32}$/D', $unpaid) ? shop_unpaid($unpaid) : null;
  $number = $record !== null && (string)$record['number'] !== '' ? (string)$record['number'] : '-';
  if ($kind === 'p' && $record !== null) return sv_text('ShopMatterPending', $number, isset($record['pendingBy']) ? (string)$record['pendingBy'] : '-');
  if ($kind === 'c' && $bar !== false) return sv_text('ShopMatterReturn', $number, substr($rest, $bar + 1));
  if (($kind === 'm' || $kind === 'r') && $bar !== false) return sv_text('ShopMatterMail', $number, shop_owner_mail_what(substr($rest, $bar + 1)));
  return sv_text('OwnerMatterOther', $key);
}
// Tells the shop's owner, once, that `died` tries in a row of the open matter `key` ended with
// their request before they were done; the matter itself goes on, on its back-off.
function shop_owner_matter_died($key, $died) {
  global $shop;
  if (!sv_site_ok('ownerMailRetries', 'ownerMailRetries')) return array('wait', 600);
  $sent = shop_send($shop['mail'], $shop['subject'] . ' - ' . sv_text('OwnerMatterDiedSubject'), sv_text('OwnerMatterDied', shop_matter_what($key), $died) . "\n", '', $why);
  return $sent || $why === 'refused' ? 'done' : 'again';
}

// The matters listed before each had its own schedule (a list of kept orders with a mail due,
// and the owner's notes) become matters of their own, once.
function shop_matters_from_before() {
  $before = 'shop' . shop_cart_id() . '_owner_due';
  if (!is_file(sv_saved_folder() . '/' . $before . '.php')) return;
  $listed = sv_read($before, array());
  foreach (is_array($listed) ? $listed : array() as $k => $since) {
    $k = (string)$k;
    if ($k === 'nmailboxFull') sv_matter_open(shop_matters_store(), $k);
    if (strncmp($k, 'u', 1) !== 0) continue;
    $record = shop_unpaid(substr($k, 1));
    foreach ($record !== null && isset($record['untold']) && is_array($record['untold']) ? array_keys($record['untold']) : array() as $mail)
      sv_matter_open(shop_matters_store(), 'm' . substr($k, 1) . '|' . $mail);
  }
  @unlink(sv_saved_folder() . '/' . $before . '.php');
}

// What the owner's mail `key` of an order was about, in a few words of the site's language.
function shop_owner_mail_what($key) {
  if (strncmp($key, 'paid:', 5) === 0) return sv_text('ShopMailPaid', substr($key, 5));
  if (strncmp($key, 'pending:', 8) === 0) return sv_text('ShopMailPaypalPendingSubject') . ' (PayPal, ' . substr($key, 8) . ')';
  if (strncmp($key, 'declined:', 9) === 0) return sv_text('ShopMailPaypalDeclinedSubject') . ' (PayPal, ' . substr($key, 9) . ')';
  return sv_text('ShopMailPaypalCheckSubject') . ' (PayPal, ' . $key . ')';
}
// The short notice that the owner's mail `key` of the kept order `unpaid` was refused by the mail
// server as often as the site tries it: it names the order and what the mail was about, and
// holds nothing else of it, so that what the server refused is not sent again. A notice refused
// as often is given up; the order keeps both ('gaveUp', 'unnoticed').
function shop_owner_notice($unpaid, $key) {
  global $shop;
  $record = shop_unpaid($unpaid);
  if ($record === null || !isset($record['noticeDue'][$key])) return 'done';
  if (!sv_site_ok('ownerMailRetries', 'ownerMailRetries')) return array('wait', 600);
  $number = (string)$record['number'];
  $sent = shop_send($shop['mail'], $shop['subject'] . ($number !== '' ? ' ' . $number : '') . ' - ' . sv_text('ShopOwnerMailRefusedSubject'),
                    sv_text('ShopOwnerMailRefused', $number !== '' ? $number : '-', shop_owner_mail_what($key), max(1, sv_limit('ownerMailRefusals'))) . "\n", '', $why);
  $ended = $sent;
  shop_unpaid_change($unpaid, function (&$r) use ($key, $sent, $why, &$ended) {
    if (!isset($r['noticeDue'][$key])) return 'gone';
    if ($sent) {
      unset($r['noticeDue'][$key]);
      $r['noticed'][$key] = true;
      $r['settledAt'] = time();
    } else {
      $r['noticeDue'][$key] = (is_int($r['noticeDue'][$key]) ? $r['noticeDue'][$key] : 0) + ($why === 'refused' ? 1 : 0);
      if ($r['noticeDue'][$key] >= max(1, sv_limit('ownerMailRefusals'))) {
        unset($r['noticeDue'][$key]);
        $r['unnoticed'][$key] = true;
        $ended = true;
      }
    }
    if (empty($r['noticeDue'])) unset($r['noticeDue']);
    return true;
  });
  return $ended ? 'done' : 'again';
}

// A note for the shop's owner of a condition of the site (`kind`: 'mailboxFull'), an open matter
// with the time it was first met, until a mail of it goes.
function shop_owner_note_due($kind) {
  sv_matter_open(shop_matters_store(), 'n' . $kind);
}
// Mails the owner's note `kind` that is due since `since`, within the site's bound of tries.
function shop_owner_note($kind, $since) {
  global $shop;
  if ($kind !== 'mailboxFull') return 'done';
  if (!sv_site_ok('ownerMailRetries', 'ownerMailRetries')) return array('wait', 600);
  return shop_send($shop['mail'], sv_text('ShopOwnerMailboxFullSubject'), sv_text('ShopOwnerMailboxFull', date('Y-m-d H:i', (int)$since)) . "\n", '')
      ? 'done' : 'again';
}

// Whether the payment of the kept order `record` by the PayPal order `order` is the owner's to
// check by hand: PayPal reported another payment than the order's, or the capture stayed unsure
// SHOP_UNSURE_TRIES times.
function shop_check_due($record, $order) {
  if ($order === '' || $record === null) return false;
  if ($record['state'] === 'held') return isset($record['held']['order']) && $record['held']['order'] === $order;
  $tries = isset($record['tries'][$order]) && is_int($record['tries'][$order]) ? $record['tries'][$order] : 0;
  return isset($record['unsure'][$order]) && $tries >= SHOP_UNSURE_TRIES;
}
// Whether the owner was told of what `key` names in the kept order `record`.
function shop_told($record, $key) {
  return $record !== null && $key !== '' && !empty($record['told'][$key]);
}

// Tells the shop's owner, once, that the payment of the kept order `unpaid` by the PayPal order
// `order` is to be checked by hand (shop_check_due); answers whether the owner has been told.
function shop_tell_owner_check($unpaid, $order, $queued = false, &$state = null) {
  global $shop;
  $state = 'notDue';
  if ($order === '') return false;
  return shop_tell_owner($unpaid, $order, function ($r) use ($order) { return shop_check_due($r, $order); }, function ($record) use ($order, $shop) {
    $number = (string)$record['number'];
    if ($record['state'] === 'held') {
      $body = sv_text('ShopMailPaypalMismatch', $order, (string)$record['held']['asked'], (string)$record['held']['reported'], $order);
    } else {
      $expected = shop_paypal_expected($record, $order);
      $body = sv_text('ShopMailPaypalUnsure', $order, $record['tries'][$order], shop_paypal_value(max(0, $expected['cents'])) . ' ' . $expected['currency'], $order);
    }
    return array($shop['subject'] . ($number !== '' ? ' ' . $number : '') . ' - ' . sv_text('ShopMailPaypalCheckSubject'),
                 ($number !== '' ? $number . "\n" : '') . $body . "\n", (string)$record['values']['mail']);
  }, $queued, $state);
}

// Tells the shop's owner, once, that the kept order `unpaid` was paid by the PayPal order `order`:
// the order mail said it awaits its payment; this one says it came, under the same number. An
// order paid before this mail was listed is never told again. Answers whether the owner has been
// told.
function shop_tell_owner_paid($unpaid, $order, $queued = false, &$state = null) {
  global $shop, $text;
  return shop_tell_owner($unpaid, 'paid:' . $order, function ($r) use ($order) {
    return $r['state'] === 'paid' && isset($r['paidBy']) && $r['paidBy'] === $order && isset($r['told']['paid:' . $order]);
  }, function ($record) use ($order, $shop, $text) {
    $number = (string)$record['number'];
    return array($shop['subject'] . ($number !== '' ? ' ' . $number : '') . ' - ' . sv_text('ShopMailPaidSubject'),
                 ($number !== '' ? $number . "\n" : '') . shop_plain($text['payment']) . ': ' . sv_text('ShopMailPaid', $order) . "\n", '');
  }, $queued, $state);
}

// Tells the shop's owner, once, that PayPal holds the payment of the kept order `unpaid` by the
// PayPal order `order` as pending: not paid yet.
function shop_tell_owner_pending($unpaid, $order, $queued = false, &$state = null) {
  global $shop;
  $state = 'notDue';
  if ($order === '') return false;
  return shop_tell_owner($unpaid, 'pending:' . $order, function ($r) use ($order) {
    return $r['state'] === 'pending' && isset($r['pendingBy']) && $r['pendingBy'] === $order;
  }, function ($record) use ($order, $shop) {
    $number = (string)$record['number'];
    return array($shop['subject'] . ($number !== '' ? ' ' . $number : '') . ' - ' . sv_text('ShopMailPaypalPendingSubject'),
                 ($number !== '' ? $number . "\n" : '') . sv_text('ShopMailPaypalPending', $order) . "\n", '');
  }, $queued, $state);
}
// Tells the shop's owner, once, that PayPal declined the pending payment of the kept order
// `unpaid` by the PayPal order `order`.
function shop_tell_owner_declined($unpaid, $order, $queued = false, &$state = null) {
  global $shop;
  return shop_tell_owner($unpaid, 'declined:' . $order, function ($r) use ($order) {
    return !empty($r['declined'][$order]) && !empty($r['told']['pending:' . $order]);
  }, function ($record) use ($order, $shop) {
    $number = (string)$record['number'];
    return array($shop['subject'] . ($number !== '' ? ' ' . $number : '') . ' - ' . sv_text('ShopMailPaypalDeclinedSubject'),
                 ($number !== '' ? $number . "\n" : '') . sv_text('ShopMailPaypalDeclined', $order) . "\n", '');
  }, $queued, $state);
}

// What a page of a paid order says when the shop's owner could not be told of its payment yet,
// or was told by a notice as the mail server refused the mail itself (`state` of shop_tell_owner).
function shop_paid_untold_line($told, $state = '') {
  if ($told) return '';
  return '<p class="shopCheck">' . shop_h(sv_text($state === 'gaveUp' ? 'ShopPaidToldByNotice' : 'ShopPaidNotTold')) . "</p>\n";
}

// The answer to the capture that paid the kept order `unpaid` (as `record`) with the PayPal order
// `order`: the shop's mail that the payment came, and the customer's page.
function shop_paid($unpaid, $record, $order) {
  $number = (string)$record['number'];
  $told = shop_tell_owner_paid($unpaid, $order, false, $state);
  $lead = '<p>' . shop_h(sv_text('ShopPaid')) . "</p>\n" . shop_paid_untold_line($told, $state)
      . shop_copy_lines(shop_copy_how($record), (string)$record['values']['mail'], (string)$record['copyWindow']);
  $figures = shop_unpaid_figures($record, intval($record['values']['payment']));
  if ($figures === null) {
    shop_page(shop_h(sv_text('ShopThanks')), $lead . ($number !== '' ? '<p class="shopNumber">' . shop_h(sv_text('ShopOrderNumber', $number)) . '</p>' : '')
        . '<script>try { localStorage.removeItem("shopCart' . shop_cart_id() . '"); } catch (e) {}</script>');
    return;
  }
  shop_confirmation($figures, $number, $lead);
}

// Before the kept order `unpaid` is paid another way (PayPal again, another payment, the return
// of another of its PayPal orders), every PayPal order of it whose capture is unsure is asked again
// under its request id: a payment PayPal took then pays the order. `except` (a PayPal order) is
// left to its own return. Answers true when none is left unsure, so that the other way may go on;
// else it has answered the request (the order paid or held, or its payment not yet known) and
// answers false.
function shop_settle_unsure($unpaid, $except = '') {
  for ($round = 0; $round < 20; $round++) {
    $record = null;
    $order = '';
    $claim = shop_unpaid_claim($unpaid, 'capturing', $record, function (&$r) use (&$order, $except) {
      foreach (isset($r['unsure']) && is_array($r['unsure']) ? $r['unsure'] : array() as $id => $why) {
        $id = (string)$id;
        if ($id !== $except && isset($r['paypal'][$id])) {
          $order = $id;
          return true;
        }
      }
      return 'none';
    });
    if ($claim === 'none') return true;
    if (!preg_match('/^[0-9a-f]{16}$/D', (string)$claim)) {
      shop_claim_refused($claim, $unpaid, $record, '');
      return false;
    }
    $outcome = shop_paypal_take($unpaid, $claim, $order, $record, $after);
    if ($outcome === 'completed') { shop_paid($unpaid, $record, $order); return false; }
    if ($outcome === 'taken over') { shop_busy_page($record, 'capturing'); return false; }
    if ($outcome === 'mismatch') { shop_held_page(shop_unpaid_now($unpaid, $after)); return false; }
    if ($outcome === 'pending') { shop_pending_page($unpaid, shop_unpaid_now($unpaid, $after)); return false; }
    if ($outcome === 'busy') { shop_busy_return_page(shop_unpaid_now($unpaid, $after)); return false; }
    if ($outcome !== 'refused' && $outcome !== 'declined') { shop_unsure_page(shop_unpaid_now($unpaid, $after), $order); return false; }
  }
  shop_unsure_page(null, '');
  return false;
}

// A request for the kept order `unpaid` (as `record`) whose PayPal payment is pending: PayPal is
// asked again what it holds (nothing is captured again), and the order is paid once PayPal
// completed it, unpaid again when PayPal declined it, held when it took another payment, and
// pending while it is neither. Of requests at once, only the one that finds the order still
// pending records what PayPal answered; the others tell what it recorded.
function shop_pending_asked($unpaid, $record) {
  $order = isset($record['pendingBy']) ? (string)$record['pendingBy'] : '';
  $expected = shop_paypal_expected($record, $order);
  $outcome = shop_paypal_look($order, $expected, $why);
  $after = $record;
  if (in_array($outcome, array('completed', 'declined', 'mismatch'), true)) {
    $after = shop_pending_settle($unpaid, $order, $outcome, $why, $expected);
    if ($after === null) { sv_cannot_store_page('utf-8', '', ''); return; }
  }
  $state = $after['state'];
  if ($state === 'paid' && isset($after['paidBy']) && $after['paidBy'] === $order) { shop_paid($unpaid, $after, $order); return; }
  if ($state === 'held') {
    shop_tell_owner_check($unpaid, $order);
    shop_held_page(shop_unpaid_now($unpaid, $after));
    return;
  }
  if ($state === 'unpaid' && !empty($after['declined'][$order])) {
    shop_tell_owner_declined($unpaid, $order);
    shop_unpaid_page(sv_text('ShopPaypalDeclined'), $unpaid, $after);
    return;
  }
  if ($state === 'pending') { shop_pending_page($unpaid, $after); return; }
  shop_claim_refused($state, $unpaid, $after, $order);
}

// Records what PayPal decided of the pending payment of the kept order `unpaid` by the PayPal
// order `order` (`outcome` 'completed', 'declined' or 'mismatch' of shop_paypal_look): paid, with
// its "paid" mail due; unpaid again; or held for the owner. Only a record still pending by that
// order changes, so that of requests at once one records it; answers the record as it stands
// then, or null when the records could not be written.
function shop_pending_settle($unpaid, $order, $outcome, $why, $expected) {
  $after = null;
  $changed = shop_unpaid_change($unpaid, function (&$r) use ($order, $outcome, $why, $expected, &$after) {
    $after = $r;
    if ($r['state'] !== 'pending' || !isset($r['pendingBy']) || $r['pendingBy'] !== $order) return 'moved';
    unset($r['pendingBy']);
    $r['settledAt'] = time();
    if ($outcome === 'completed') {
      $r['state'] = 'paid';
      $r['paidBy'] = $order;
      $r['told']['paid:' . $order] = false;
    } elseif ($outcome === 'declined') {
      $r['state'] = 'unpaid';
      $r['declined'][$order] = true;
    } else {
      $r['state'] = 'held';
      $r['held'] = array('order' => $order, 'reported' => $why, 'asked' => shop_paypal_value($expected['cents']) . ' ' . $expected['currency']);
    }
    $after = $r;
    return true;
  });
  return $changed === 'store' || $after === null ? null : $after;
}

// Follows the payment of the kept order `unpaid` that PayPal holds as pending, for nobody's page:
// PayPal is asked what it holds (by GET: nothing is captured), and once it decided, the order is
// paid, unpaid or held as on the customer's own reload, and the owner's mail of it goes (or is a
// matter of its own). Answers 'done' once the payment is decided, 'again' while it is not.
function shop_pending_follow($unpaid) {
  $record = shop_unpaid($unpaid);
  if ($record === null || shop_unpaid_state($record) !== 'pending' || !isset($record['pendingBy'])) return 'done';
  $order = (string)$record['pendingBy'];
  $expected = shop_paypal_expected($record, $order);
  $outcome = shop_paypal_look($order, $expected, $why);
  if (!in_array($outcome, array('completed', 'declined', 'mismatch'), true)) return 'again';
  $after = shop_pending_settle($unpaid, $order, $outcome, $why, $expected);
  if ($after === null) return 'again';
  if ($after['state'] === 'paid' && isset($after['paidBy']) && $after['paidBy'] === $order) shop_tell_owner_paid($unpaid, $order, true);
  elseif ($after['state'] === 'held') shop_tell_owner_check($unpaid, $order, true);
  elseif ($after['state'] === 'unpaid' && !empty($after['declined'][$order])) shop_tell_owner_declined($unpaid, $order, true);
  return 'done';
}

// What lets a return from the PayPal order `order` claim its kept order for a capture: the order
// lists it (or lists none yet), PayPal has not declined it, and no other PayPal order of it may
// have taken the payment.
function shop_return_accept($order) {
  return function (&$r) use ($order) {
    // A PayPal order whose capture PayPal declined takes no payment any more.
    if (!empty($r['declined'][$order])) return 'declined';
    if (!isset($r['paypal'][$order])) {
      if (empty($r['unlisted'])) return 'gone';
      $r['paypal'][$order] = 0;
    }
    foreach (isset($r['unsure']) && is_array($r['unsure']) ? $r['unsure'] : array() as $id => $why)
      if ((string)$id !== $order) return 'unsure';
    return true;
  };
}

// Captures, for nobody's page, the payment the customer approved at PayPal and came back from
// while the site's places for waiting on PayPal were taken ('returned'): as the customer's return
// would, once, and the owner told of it as after any capture. Answers 'done' once PayPal answered
// the capture (or the order was paid, changed or held meanwhile), 'again' while it did not.
function shop_return_follow($unpaid, $order) {
  $record = shop_unpaid($unpaid);
  if ($record === null || empty($record['returned'][$order])) return 'done';
  $claim = shop_unpaid_claim($unpaid, 'capturing', $record, shop_return_accept($order));
  if ($claim === 'capturing' || $claim === 'changing' || $claim === 'store') return array('wait', 60);
  if (!preg_match('/^[0-9a-f]{16}$/D', (string)$claim)) return 'done';
  $outcome = shop_paypal_take($unpaid, $claim, $order, $record, $after);
  if ($outcome === 'completed') shop_tell_owner_paid($unpaid, $order, true);
  if ($outcome === 'pending' && $after !== null) shop_tell_owner_pending($unpaid, $order, true);
  return in_array($outcome, array('completed', 'pending', 'mismatch', 'declined', 'refused', 'taken over'), true) ? 'done' : 'again';
}

// The page of a return from PayPal that found the site's places for waiting on PayPal taken by
// other customers' payments: PayPal was not asked, nothing was taken, the order is kept, and the
// site asks PayPal for the payment shortly by itself; a reload later shows how it stands.
function shop_busy_return_page($record) {
  global $text;
  $refusal = sv_outside_refusal();
  $when = sv_retry_after(is_array($refusal) && isset($refusal[1]) ? $refusal[1] : 60);
  $number = $record !== null ? (string)$record['number'] : '';
  $figures = $record !== null ? shop_unpaid_figures($record, intval($record['values']['payment'])) : null;
  shop_page($text['checkout'], '<p class="shopWait">' . shop_h(sv_text('ShopPaypalBusyReturn', $when)) . "</p>\n" . shop_copy_note($record)
      . ($number !== '' ? '<p class="shopNumber">' . shop_h(sv_text('ShopOrderNumber', $number)) . "</p>\n" : '')
      . ($figures !== null ? shop_review($figures) : ''), 503);
}

// The page of a kept order whose PayPal payment is pending: not paid, kept, and to be looked at
// again by a reload. The owner is told of it (as not paid), or tried again.
function shop_pending_page($unpaid, $record) {
  global $text;
  $order = $record !== null && isset($record['pendingBy']) ? (string)$record['pendingBy'] : '';
  shop_tell_owner_pending($unpaid, $order);
  $number = $record !== null ? (string)$record['number'] : '';
  $figures = $record !== null ? shop_unpaid_figures($record, intval($record['values']['payment'])) : null;
  shop_page($text['checkout'], '<p class="shopWait">' . shop_h(sv_text('ShopPaypalPending', $order)) . "</p>\n" . shop_copy_note($record)
      . ($number !== '' ? '<p class="shopNumber">' . shop_h(sv_text('ShopOrderNumber', $number)) . "</p>\n" : '')
      . ($figures !== null ? shop_review($figures) : ''), 202);
}

// The kept order `unpaid` as it stands now, else `record`.
function shop_unpaid_now($unpaid, $record) {
  $now = shop_unpaid($unpaid);
  return $now !== null ? $now : $record;
}

// The page of a kept order whose PayPal payment may have been taken, what PayPal did being
// unknown: why it is unknown (no answer, an answer that cannot be read, PayPal still at an
// earlier request), that nothing is taken twice and, once the owner is to check it, whether the
// owner has been told: only a mail that went says so. `order` is the PayPal order ('' for the
// first one unsure).
function shop_unsure_page($record, $order) {
  global $text;
  $number = $record !== null ? (string)$record['number'] : '';
  $unsure = $record !== null && isset($record['unsure']) && is_array($record['unsure']) ? $record['unsure'] : array();
  if ($order === '' && count($unsure)) $order = (string)array_key_first($unsure);
  $why = isset($unsure[$order]) ? $unsure[$order] : 'lost';
  $says = $why === 'unreadable' ? 'ShopPaypalUnreadable' : ($why === 'busy' ? 'ShopPaypalInProgress' : 'ShopPaypalUnsure');
  $check = '';
  if (shop_told($record, $order)) $check = sv_text('ShopPaypalOwnerChecks', $order);
  elseif (shop_check_due($record, $order)) $check = sv_text('ShopPaypalOwnerNotTold', $order);
  shop_page($text['checkout'], '<p class="shopError">' . shop_h(sv_text($says)) . "</p>\n"
      . ($check !== '' ? '<p class="shopCheck">' . shop_h($check) . "</p>\n" : '') . shop_copy_note($record)
      . ($number !== '' ? '<p class="shopNumber">' . shop_h(sv_text('ShopOrderNumber', $number)) . "</p>\n" : ''), 502);
}

// The page of a kept order held for the owner: PayPal reported a payment that is not the order's,
// and whether the owner has been told, which only a mail that went says.
function shop_held_page($record) {
  global $text;
  $number = $record !== null ? (string)$record['number'] : '';
  $order = $record !== null && isset($record['held']['order']) ? (string)$record['held']['order'] : '';
  $figures = $record !== null ? shop_unpaid_figures($record, intval($record['values']['payment'])) : null;
  $check = sv_text(shop_told($record, $order) ? 'ShopPaypalMismatchChecks' : 'ShopPaypalMismatchNotTold', $order);
  shop_page($text['checkout'], '<p class="shopError">' . shop_h(sv_text('ShopPaypalMismatch') . ' ' . $check) . "</p>\n" . shop_copy_note($record)
      . ($number !== '' ? '<p class="shopNumber">' . shop_h(sv_text('ShopOrderNumber', $number)) . "</p>\n" : '')
      . ($figures !== null ? shop_review($figures) : ''), 502);
}

function shop_main() {
  global $shop, $text;
  // A body PHP dropped for its size arrives as no fields at all: it is told as what it is, not as
  // an empty cart.
  $length = isset($_SERVER['CONTENT_LENGTH']) ? (int)$_SERVER['CONTENT_LENGTH'] : 0;
  if ($length > 1048576 || ($length > 0 && empty($_POST) && isset($_SERVER['REQUEST_METHOD']) && $_SERVER['REQUEST_METHOD'] === 'POST')) {
    shop_page($text['checkout'], '<p class="shopError">' . shop_h(sv_text('ShopTooLarge')) . '</p>', 413);
    return;
  }
  $action = shop_param('action', 64);
  $cartJson = shop_param('cart', 100000);
  $error = '';
  // Every request of the site, once its page is answered, follows a few of the shop's open
  // matters that are due, whoever's they are.
  sv_answer_begin();
  sv_after_answer(sv_matters_follower(shop_matters_store(), 'shop_matter_run'));
  if (is_file(sv_saved_folder() . '/shop' . shop_cart_id() . '_owner_due.php')) sv_after_answer(function ($step) {
    if ($step !== 'begin') shop_matters_from_before();
    return true;
  });
  if ($action === null || $cartJson === null) {
    shop_page($text['checkout'], '<p class="shopError">' . shop_h(sv_text('Malformed')) . '</p>', 400);
    return;
  }

  if ($action === 'quote') {
    $lines = shop_read_cart($cartJson, $error);
    if ($error !== '') { shop_json(array('error' => shop_plain($error)), 400); return; }
    // The order form asks with the customer's choices, the cart window without: the first country
    // and payment then. A choice that is none of the shop's is refused, as an order with it is:
    // no figures of another country or payment stand for it.
    $lists = array('country' => shop_countries(), 'payment' => shop_payments());
    $chosen = array();
    foreach ($lists as $name => $list) {
      $given = isset($_POST[$name]);
      $value = shop_param($name, 16);
      if (!$given) { $chosen[$name] = 0; continue; }
      $index = $value !== null && preg_match('/^\d{1,4}$/D', $value) ? intval($value) : -1;
      if (!isset($list[$index])) { shop_json(array('error' => sv_text('ShopNoSuchChoice')), 400); return; }
      $chosen[$name] = $index;
    }
    $vatId = shop_param('vatid', 10000);
    $withVatId = $text['vatId'] !== '' && $vatId !== null && trim($vatId) !== '';
    shop_json(shop_summary_json(shop_figures($lines, $chosen['country'], $chosen['payment'], $withVatId)));
    return;
  }
  if ($action === 'paypalReturn' || $action === 'paypalAgain' || $action === 'otherPayment') {
    // Only an order this checkout made goes to PayPal, and only so often from one address: a
    // made-up return costs PayPal's interface nothing and spends no credentials.
    if (!sv_prepare_saved()) {
      sv_cannot_store_page('utf-8', '', '', function ($body) use ($shop) { return shop_send($shop['mail'], sv_text('ShopOwnerCannotStoreSubject'), $body, ''); });
      return;
    }
    if (!sv_flood_ok('shop' . shop_cart_id(), 'paypalReturn', sv_limit('paypalReturns'), sv_limit('paypalReturnWindow'))) {
      $when = sv_retry_after(sv_flood_wait('shop' . shop_cart_id(), 'paypalReturn', sv_limit('paypalReturns'), sv_limit('paypalReturnWindow')));
      shop_page($text['checkout'], '<p class="shopError">' . shop_h(sv_text('ShopTooManyReturns', $when)) . '</p>', 429);
      return;
    }
  }
  if ($action === 'paypalReturn') {
    $order = isset($_GET['token']) && is_string($_GET['token']) ? $_GET['token'] : '';
    $known = preg_match('/^[A-Za-z0-9-]{1,64}$/D', $order) ? shop_paypal_known($order) : null;
    if ($known === null) {
      shop_page($text['checkout'], '<p class="shopError">' . shop_h(sv_text('ShopUnknownPaypal')) . '</p>', 404);
      return;
    }
    $unpaid = isset($known['unpaid']) && is_string($known['unpaid']) ? $known['unpaid'] : '';
    // Another PayPal order of this order whose capture may have taken the payment is asked first:
    // this one is captured only while none is.
    $kept = shop_unpaid($unpaid);
    if ($kept !== null && !empty($kept['unsure']) && array_diff(array_map('strval', array_keys($kept['unsure'])), array($order))
        && !shop_settle_unsure($unpaid, $order)) return;
    // The order is claimed for this return before PayPal is asked, and only while it is unpaid and
    // lists this PayPal order: a return for an order paid, changed, held or being paid captures
    // nothing.
    $record = null;
    $claim = shop_unpaid_claim($unpaid, 'capturing', $record, shop_return_accept($order));
    if (!preg_match('/^[0-9a-f]{16}$/D', (string)$claim)) {
      if ($claim === 'gone') {
        shop_page($text['checkout'], '<p class="shopError">' . shop_h(sv_text('ShopUnknownPaypal')) . '</p>', 404);
        return;
      }
      shop_claim_refused($claim, $unpaid, $record, $order);
      return;
    }
    $outcome = shop_paypal_take($unpaid, $claim, $order, $record, $after);
    if ($outcome === 'taken over') {
      // Another return took over the claim of this one, and records what PayPal answered.
      shop_busy_page($record, 'capturing');
      return;
    }
    if ($outcome === 'mismatch') {
      shop_held_page(shop_unpaid_now($unpaid, $after));
      return;
    }
    if ($outcome === 'pending') {
      shop_pending_page($unpaid, shop_unpaid_now($unpaid, $after));
      return;
    }
    if ($outcome === 'busy') {
      shop_busy_return_page(shop_unpaid_now($unpaid, $after));
      return;
    }
    // A capture unsure before stays so while PayPal cannot be asked.
    if ($outcome === 'unsure' || ($outcome === 'unanswered' && isset($after['unsure'][$order]))) {
      shop_unsure_page(shop_unpaid_now($unpaid, $after), $order);
      return;
    }
    if ($outcome !== 'completed') {
      // The order mails went out when it was placed: the order stays, unpaid, and the customer
      // may pay it again or choose another payment.
      shop_unpaid_page(sv_text($outcome === 'declined' ? 'ShopPaypalDeclined' : 'ShopPaypalNotPaid'), $unpaid, $record);
      return;
    }
    shop_paid($unpaid, $record, $order);
    return;
  }
  if ($action === 'paypalAgain' || $action === 'otherPayment') {
    $unpaid = shop_param('unpaid', 64);
    $record = $unpaid !== null ? shop_unpaid($unpaid) : null;
    if ($record === null) {
      shop_page($text['checkout'], '<p class="shopError">' . shop_h(sv_text('ShopUnknownUnpaid')) . '</p>', 404);
      return;
    }
    $payments = shop_payments();
    // A PayPal payment whose answer was lost may have been taken: it is asked first.
    if (!shop_settle_unsure($unpaid)) return;
    if ($action === 'paypalAgain') {
      $figures = shop_unpaid_figures($record, intval($record['values']['payment']));
      if ($figures === null || empty($figures['payment']['paypal'])) {
        shop_page($text['checkout'], '<p class="shopError">' . shop_h(sv_text('ShopUnknownUnpaid')) . '</p>', 404);
        return;
      }
      // Asked without a claim: the new PayPal order is listed only if the order is still unpaid
      // once PayPal made it (shop_to_paypal), and captured only by a return that claims it.
      $state = shop_unpaid_change($unpaid, function (&$r) use (&$record) { $record = $r; return $r['state']; });
      if ($state !== 'unpaid') {
        shop_claim_refused($state, $unpaid, $record, '');
        return;
      }
      shop_to_paypal($figures, (string)$record['number'], $unpaid, $record);
      return;
    }
    $choice = shop_param('payment', 16);
    $index = $choice !== null && preg_match('/^\d{1,4}$/D', $choice) ? intval($choice) : -1;
    $figures = isset($payments[$index]) && empty($payments[$index]['paypal']) ? shop_unpaid_figures($record, $index) : null;
    $claim = shop_unpaid_claim($unpaid, 'changing', $record, function (&$r) use ($figures) {
      if (!empty($r['unsure'])) return 'unsure';
      return $figures !== null ? true : 'choose';
    });
    if ($claim === 'choose') {
      shop_unpaid_page(sv_text('ShopChoosePayment'), $unpaid, $record, 400);
      return;
    }
    if (!preg_match('/^[0-9a-f]{16}$/D', (string)$claim)) {
      shop_claim_refused($claim, $unpaid, $record, '');
      return;
    }
    // The order is claimed while the shop is told: no PayPal return captures it meanwhile, and
    // once it is changed none does.
    $values = $record['values'];
    $values['payment'] = (string)$index;
    $number = (string)$record['number'];
    $body = shop_order_text($figures, shop_customer($values, $figures), $number)
        . "\n" . shop_plain($text['payment']) . ': ' . sv_text('ShopMailPaymentChanged', $figures['payment']['name']) . "\n";
    $sent = shop_send($shop['mail'], $shop['subject'] . ($number !== '' ? ' ' . $number : '') . ' - ' . sv_text('ShopMailPaymentChangedSubject'),
                      $body, (string)$values['mail']);
    $settled = shop_unpaid_settle($unpaid, $claim, function (&$r) use ($sent, $index) {
      if ($sent) {
        $r['state'] = 'changed';
        $r['payment'] = $index;
        $r['done'] = array_map('strval', array_keys($r['paypal']));
      }
      return true;
    });
    if (!$sent) {
      shop_unpaid_page($shop['mailerError'] !== '' ? $shop['mailerError'] : sv_text('ShopMailFailed'), $unpaid, $record, 500);
      return;
    }
    if (!$settled) {
      shop_busy_page($record, 'changing');
      return;
    }
    shop_confirmation($figures, $number, '<p>' . shop_h(sv_text('ShopPaymentChosen', $figures['payment']['name'])) . "</p>\n");
    return;
  }
  $lines = shop_read_cart($cartJson, $error);
  if ($error !== '') { shop_page($text['checkout'], '<p class="shopError">' . $error . '</p>', 400); return; }

  if ($action !== 'order') {
    $figures = shop_figures($lines, 0, 0, false);
    shop_page($text['checkout'], shop_order_form($figures, $cartJson, array(), ''));
    return;
  }

  if (!sv_prepare_saved()) {
    sv_cannot_store_page('utf-8', '', '', function ($body) use ($shop) { return shop_send($shop['mail'], sv_text('ShopOwnerCannotStoreSubject'), $body, ''); });
    return;
  }
  $values = array();
  foreach (array('company', 'vatid', 'firstname', 'lastname', 'street', 'zip', 'city', 'state', 'country', 'phone',
                 'mail', 'mail2', 'payment', 'comment') as $name) {
    $value = shop_param($name, 10000);
    if ($value === null) {
      shop_page($text['checkout'], '<p class="shopError">' . shop_h(sv_text('Malformed')) . '</p>', 400);
      return;
    }
    $values[$name] = trim($value);
  }
  if (sv_trap_sprung()) {
    shop_page($text['checkout'], '<p class="shopError">' . shop_h(sv_text('ShopNotTaken')) . '</p>', 400);
    return;
  }
  $withVatId = $text['vatId'] !== '' && $values['vatid'] !== '';
  $countryIndex = preg_match('/^\d{1,4}$/D', $values['country']) ? intval($values['country']) : -1;
  $paymentIndex = preg_match('/^\d{1,4}$/D', $values['payment']) ? intval($values['payment']) : -1;
  $countries = shop_countries();
  $payments = shop_payments();
  $figures = shop_figures($lines, $countryIndex, $paymentIndex, $withVatId);
  if (!empty($payments[$paymentIndex]['paypal']) && shop_paypal_return_url() === null) {
    sv_tell_owner_once('paypalNoAddress', function () use ($shop) {
      return shop_send($shop['mail'], sv_text('ShopOwnerNoPaypalSubject'), sv_text('ShopOwnerNoPaypal') . "\n", '');
    });
    shop_refuse_order(503, $figures, $cartJson, $values, sv_text('ShopPaypalUnusable'));
    return;
  }
  $message = '';
  foreach (array('firstname', 'lastname', 'street', 'zip', 'city') as $name)
    if ($values[$name] === '') $message = $text['personalInformation'];
  if (!isset($countries[$countryIndex]) || !isset($payments[$paymentIndex])) $message = $text['personalInformation'];
  if (!shop_valid_address($values['mail']) || $values['mail'] !== $values['mail2']) $message = $text['reenterMail'];
  if (empty($_POST['conditions']) || ($text['additionalConditions'] !== '' && empty($_POST['conditions2'])))
    $message = $text['acceptConditions'];
  // The form says which total it showed last; an order whose charge is another comes back with its
  // figures, so that nobody is charged a total the form did not show. The server's total is the
  // one charged; what was shown only decides whether the customer saw it.
  $shown = shop_param('shownTotal', 20);
  if ($message === '' && $shown !== '' && $shown !== (string)$figures['total'])
    $message = shop_h(sv_text('ShopTotalChanged'));
  // An order form nobody was shown, or one sent faster than a person fills it, comes back to be
  // sent once more. The stamp is taken only by an order that is otherwise fit to go.
  $fit = sv_stamp_fit('checkout' . shop_cart_id(), isset($_POST['svStamp']) ? $_POST['svStamp'] : '');
  if ($message === '' && $fit === 'none') {
    header('Retry-After: 3600');
    shop_refuse_order(503, $figures, $cartJson, $values, sv_text('ShopCannotTakeNow'));
    return;
  }
  if ($message === '' && $fit !== 'ok') $message = shop_h(trim(sv_stamp_reason($fit) . ' ' . sv_text('ShopCheckAgain')));
  if ($message !== '') {
    shop_page($text['checkout'], shop_order_form($figures, $cartJson, $values, $message), 400);
    return;
  }
  $paypal = !empty($figures['payment']['paypal']);
  if ($paypal && !shop_paypal_address_ok($shop['paypalApi'])) {
    shop_refuse_order(503, $figures, $cartJson, $values, sv_text('ShopPaypalNotOwn'));
    return;
  }
  // The same cart ordered again while PayPal has not decided the payment of the first order is
  // told before anything is ordered or paid: the customer sends it once more only to buy twice.
  if ($message === '' && shop_param('despitePending', 8) !== '1') {
    $waiting = shop_cart_waiting($lines, $values['mail']);
    if ($waiting !== null) {
      shop_page($text['checkout'], shop_order_form($figures, $cartJson, $values,
          shop_h(sv_text('ShopCartPaymentOpen', $waiting['number'] !== '' ? (string)$waiting['number'] : '-')), array('despitePending' => '1')), 409);
      return;
    }
  }
  // One order per order that passes the limit of its address and the site's limit of orders of
  // all addresses together, asked before its stamp is taken.
  $gate = sv_admit('checkout' . shop_cart_id(), isset($_POST['svStamp']) ? $_POST['svStamp'] : '', 'order');
  if ($gate === 'address') {
    $window = sv_admit_refusal('order', $gate, $wait);
    shop_refuse_order(429, $figures, $cartJson, $values, sv_text('ShopTooManyOrders', sv_window_within($window), sv_retry_after($wait)));
    return;
  }
  if ($gate === 'site') {
    $window = sv_admit_refusal('order', $gate, $wait);
    sv_tell_owner_once('orders', function () use ($shop) {
      return shop_send($shop['mail'], sv_text('ShopOwnerNoMoreOrdersSubject'),
          sv_text('ShopOwnerNoMoreOrders', sv_limit('siteOrders'), sv_limit('siteOrdersDay')) . "\n", '');
    });
    shop_refuse_order(503, $figures, $cartJson, $values, sv_text('ShopNoMoreOrders', sv_window_within($window), sv_retry_after($wait)));
    return;
  }
  if ($gate === 'store') {
    sv_cannot_store_page('utf-8', '', '');
    return;
  }
  if ($gate !== 'ok') {
    shop_page($text['checkout'], shop_order_form($figures, $cartJson, $values, shop_h(trim(sv_stamp_reason($gate) . ' ' . sv_text('ShopCheckAgain')))), 400);
    return;
  }

  $number = $shop['orderNumber'] ? date('YmdHis') . '-' . random_int(1000, 9999) : '';
  $customer = shop_customer($values, $figures);
  $awaiting = $paypal ? "\n" . shop_plain($text['payment']) . ': ' . sv_text('ShopMailAwaitingPaypal') . "\n" : '';
  // The customer's copy holds the shop's own texts and figures only, nothing the visitor typed:
  // whoever gives a stranger's address cannot have the shop mail that stranger their words. The
  // copies of all addresses together have the site's own limit; past it only the shop hears.
  $copy = shop_plain($text['thankYou']) . "\n\n"
      . shop_order_text($figures, array($text['country'] => $figures['country']['name'], $text['payment'] => $figures['payment']['name']), $number)
      . $awaiting . ($text['additionalInformationEmail'] !== '' ? "\n" . shop_plain($text['additionalInformationEmail']) . "\n" : '');
  $copyWindow = sv_site_refusal('customerCopies', 'siteCustomerCopies');
  $withCopy = $copyWindow === '' && sv_site_ok('customerCopies', 'siteCustomerCopies');
  if (!$withCopy) {
    if ($copyWindow === '') $copyWindow = 'hour';
    sv_tell_owner_once('customerCopies', function () use ($shop) {
      return shop_send($shop['mail'], sv_text('ShopOwnerNoMoreCopiesSubject'),
          sv_text('ShopOwnerNoMoreCopies', sv_limit('siteCustomerCopies'), sv_limit('siteCustomerCopiesDay')) . "\n", '');
    });
  }
  $order = shop_order_text($figures, $customer, $number) . $awaiting
      . ($withCopy ? '' : "\n" . sv_text('ShopMailNoCopy', sv_window_within($copyWindow)) . "\n");
  $subject = $shop['subject'] . ($number !== '' ? ' ' . $number : '');
  // The customer is told of an order only once the shop has it.
  if (!shop_send($shop['mail'], $subject, $order, $values['mail'], $refusedWhy)) {
    // An order the shop never got spends none of the customer's orders nor the site's; one
    // whose mail the server refused counts against the address all the same.
    sv_admit_undo('order', 0, $refusedWhy === 'refused');
    if ($withCopy) sv_site_ok('customerCopies', 'siteCustomerCopies', true, -1);
    // A mail server as busy as the site lets it be was not asked: the page says when to send again.
    if ($refusedWhy === 'busy') {
      shop_refuse_order(503, $figures, $cartJson, $values, sv_text('ServiceBusy', sv_retry_after(sv_outside_refusal()[1])));
      return;
    }
    // The shop's own mailbox had no room: the customer is not to blame, and the owner hears of it
    // as soon as a mail reaches them.
    if ($refusedWhy === 'full') {
      shop_owner_note_due('mailboxFull');
      header('Retry-After: 3600');
      shop_refuse_order(503, $figures, $cartJson, $values, sv_text('ShopMailboxFull'));
      return;
    }
    shop_refuse_order(500, $figures, $cartJson, $values, $shop['mailerError'] !== '' ? $shop['mailerError'] : sv_text('ShopMailFailed'));
    return;
  }
  // A note that the owner's mailbox was full goes as soon as a mail reaches the owner again.
  sv_matter_hasten(shop_matters_store(), 'nmailboxFull');
  // From here on the shop has the order: a copy that the mail server does not take for the
  // customer's address is told on the customer's page, never as an order not sent, which the
  // customer would send again as a new order.
  // The copy is told as what happened to it: a refusal (the address, or its full mailbox), a mail
  // server that did not answer in time or dropped the connection, or one busy with others' mails.
  $copied = $withCopy && shop_send($values['mail'], $subject, $copy, '', $copyWhy);
  $copyHow = $copied ? 'sent' : (!$withCopy ? 'capped' : ($copyWhy === 'busy' ? 'busy' : ($copyWhy === 'unreached' ? 'unreached' : 'refused')));
  if ($paypal) {
    // The order is kept as unpaid until PayPal's payment comes, so that the customer can pay
    // again or choose another payment without ordering twice.
    $record = array('number' => $number, 'cart' => $cartJson, 'values' => $values, 'copy' => $copied,
                    'copyRefused' => $copyHow === 'refused', 'copyBusy' => $copyHow === 'busy',
                    'copyUnreached' => $copyHow === 'unreached', 'copyWindow' => $copyWindow);
    shop_to_paypal($figures, $number, shop_unpaid_keep($record), $record);
    return;
  }
  shop_confirmation($figures, $number, shop_copy_lines($copyHow, $values['mail'], $copyWindow));
}

sv_matters_rebuilder(shop_matters_store(), 'shop_matters_rebuild');
if (!defined('SHOP_INCLUDED')) shop_main();
?>