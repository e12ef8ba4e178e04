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

// The rate of a tax table for the country named `country`: its row, else the first row; the
// third cell applies when the customer gives a VAT id.
function shop_tax_rate($table, $country, $withVatId) {
  $chosen = null;
  foreach ($table as $row) {
    if ($row === '') continue;
    $c = shop_cells($row);
    if ($chosen === null) $chosen = $c;
    if (strcasecmp(trim($c[0]), trim($country)) == 0) { $chosen = $c; break; }
  }
  if ($chosen === null) return 0;
  $cell = $withVatId ? (isset($chosen[2]) ? $chosen[2] : '0') : (isset($chosen[1]) ? $chosen[1] : '0');
  return shop_rate($cell);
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
  $countryName = $country ? $country['name'] : '';

  $subtotal = 0;
  $groups = array();  // rate => goods of that rate
  foreach ($lines as $i => $line) {
    $total = $line['price'] * $line['quantity'];
    $lines[$i]['total'] = $total;
    $subtotal += $total;
    $table = count($line['tax']) ? $line['tax'] : $shop['tax'];
    $rate = count($table) ? shop_tax_rate($table, $countryName, $withVatId) : 0;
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

function shop_send($to, $subject, $body, $replyTo) {
  global $shop;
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
                        $headers . "\r\nTo: " . $to . "\r\nSubject: " . $subject, $body);
  }
  return @mail($to, $subject, $body, $headers);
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
function shop_paypal_request($method, $path, $body, $headers) {
  global $shop;
  if (!shop_paypal_address_ok($shop['paypalApi'])) return null;
  $context = stream_context_create(array('http' => array('method' => $method, 'header' => implode("\r\n", $headers),
                                                         'content' => $body, 'ignore_errors' => true, 'timeout' => 20)));
  // SOLVANTO_PAYPAL_API, when set (tests), names a stand-in that takes PayPal's place.
  $base = getenv('SOLVANTO_PAYPAL_API');
  $base = is_string($base) && $base !== '' ? $base : $shop['paypalApi'];
  $answer = @file_get_contents(rtrim($base, '/') . $path, false, $context);
  return $answer === false ? null : json_decode($answer, true);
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
function shop_paypal_token() {
  global $shop;
  $store = 'shop' . shop_cart_id() . '_paypal_token';
  $kept = sv_read($store, array());
  $client = hash('sha256', $shop['paypalClientId'] . '|' . $shop['paypalApi']);
  if (isset($kept['access_token'], $kept['until'], $kept['client']) && is_string($kept['access_token']) && is_int($kept['until'])
      && $kept['client'] === $client && $kept['until'] > time()) return array('access_token' => $kept['access_token']);
  $token = shop_paypal_request('POST', '/v1/oauth2/token', 'grant_type=client_credentials', array(
      'Authorization: Basic ' . base64_encode($shop['paypalClientId'] . ':' . $shop['paypalSecret']),
      'Content-Type: application/x-www-form-urlencoded'));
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

// The PayPal orders this checkout made and whose payment it has not taken yet, with the shop's
// order number and the unpaid order they pay (keys "o" and PayPal's id, so that no id is taken
// for a list index); a return names one of them or is not taken. Kept for a day, at most 5,000.
const SHOP_PAYPAL_KEPT = 86400;
function shop_paypal_keep($id, $number, $unpaid) {
  return sv_update('shop' . shop_cart_id() . '_paypal_orders', array(), function (&$data) use ($id, $number, $unpaid) {
    $now = time();
    foreach ($data as $k => $o) if (!is_array($o) || !isset($o['time']) || !is_int($o['time']) || $o['time'] < $now - SHOP_PAYPAL_KEPT) unset($data[$k]);
    while (count($data) >= 5000) array_shift($data);
    $data['o' . $id] = array('number' => $number, 'unpaid' => $unpaid, 'time' => $now);
    return true;
  }) === true;
}
// The record of a PayPal order this checkout made, or null.
function shop_paypal_known($id) {
  $data = sv_read('shop' . shop_cart_id() . '_paypal_orders', array());
  $key = 'o' . $id;
  return isset($data[$key]['time']) && is_int($data[$key]['time']) && $data[$key]['time'] >= time() - SHOP_PAYPAL_KEPT ? $data[$key] : null;
}
function shop_paypal_forget($id) {
  sv_update('shop' . shop_cart_id() . '_paypal_orders', array(), function (&$data) use ($id) {
    if (!isset($data['o' . $id])) return 'kept';
    unset($data['o' . $id]);
    return true;
  });
}

// The orders to be paid with PayPal that the shop has (its mails went out) and whose payment has
// not come: the cart, what the customer typed, the number and whether a copy went, under an id of
// 128 random bits that only the customer's page holds, so that they can pay again or choose
// another payment without ordering twice. Kept for a day, at most 5,000.
function shop_unpaid_store() { return 'shop' . shop_cart_id() . '_unpaid'; }
function shop_unpaid_keep($record) {
  $id = bin2hex(random_bytes(16));
  $kept = sv_update(shop_unpaid_store(), array(), function (&$data) use ($id, $record) {
    $now = time();
    foreach ($data as $k => $o) if (!is_array($o) || !isset($o['time']) || !is_int($o['time']) || $o['time'] < $now - SHOP_PAYPAL_KEPT) unset($data[$k]);
    while (count($data) >= 5000) array_shift($data);
    $record['time'] = $now;
    $data['u' . $id] = $record;
    return true;
  });
  return $kept === true ? $id : '';
}
function shop_unpaid($id) {
  if (!is_string($id) || !preg_match('/^[0-9a-f]{32}$/D', $id)) return null;
  $data = sv_read(shop_unpaid_store(), array());
  $o = isset($data['u' . $id]) ? $data['u' . $id] : null;
  return is_array($o) && isset($o['time'], $o['cart'], $o['values']) && is_int($o['time']) && $o['time'] >= time() - SHOP_PAYPAL_KEPT
      && is_string($o['cart']) && is_array($o['values']) ? $o : null;
}
function shop_unpaid_forget($id) {
  sv_update(shop_unpaid_store(), array(), function (&$data) use ($id) {
    if (!isset($data['u' . $id])) return 'kept';
    unset($data['u' . $id]);
    return true;
  });
}

// Takes the payment the customer approved at PayPal: the shop's order reference (or true) once
// PayPal reports it completed, else false.
function shop_paypal_capture($order) {
  if (!preg_match('/^[A-Za-z0-9-]{1,64}$/D', $order)) return false;
  $token = shop_paypal_token();
  if ($token === null) return false;
  $answer = shop_paypal_request('POST', '/v2/checkout/orders/' . $order . '/capture', '{}', array(
      'Authorization: Bearer ' . $token['access_token'], 'Content-Type: application/json'));
  if (!is_array($answer) || !isset($answer['status']) || $answer['status'] !== 'COMPLETED') return false;
  $unit = isset($answer['purchase_units'][0]) && is_array($answer['purchase_units'][0]) ? $answer['purchase_units'][0] : array();
  return isset($unit['reference_id']) && is_string($unit['reference_id']) ? $unit['reference_id'] : true;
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
function shop_paypal_order($figures, $number, $returnUrl, $unpaid) {
  global $shop;
  $token = shop_paypal_token();
  if ($token === null) return null;
  $value = intdiv($figures['total'], 100) . '.' . str_pad((string)($figures['total'] % 100), 2, '0', STR_PAD_LEFT);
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
      return shop_paypal_keep($answer['id'], $number, $unpaid) ? $link['href'] : null;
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

function shop_order_form($figures, $cartJson, $values, $message) {
  global $text, $shop;
  $v = function ($name) use ($values) { return isset($values[$name]) ? (string)$values[$name] : ''; };
  $out = ($message !== '' ? '<p class="shopError">' . $message . "</p>\n" : '') . shop_review($figures, true)
      . ($text['additionalInformationReview'] !== '' ? '<p>' . $text['additionalInformationReview'] . "</p>\n" : '')
      . '<form method="post" action="' . shop_h(basename(isset($_SERVER['SCRIPT_NAME']) ? $_SERVER['SCRIPT_NAME'] : 'checkout' . shop_cart_id() . '.php')) . "\">\n<input type=\"hidden\" name=\"action\" value=\"order\">\n"
      . '<input type="hidden" name="cart" value="' . shop_h($cartJson) . "\">\n"
      . '<input type="hidden" name="shownTotal" value="' . $figures['total'] . "\">\n"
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

// What the confirmation says of the customer's copy: that it went, and where, or that none went
// and why, so that the customer keeps the page instead of waiting for a mail.
function shop_copy_lines($copyTo, $window) {
  global $text;
  if ($copyTo !== '') return '<p>' . $text['thankYou'] . "</p>\n<p class=\"shopCopy\">" . shop_h(sv_text('ShopCopySent', $copyTo)) . "</p>\n";
  return '<p class="shopCopy">' . shop_h(sv_text('ShopNoCopy', sv_window_within($window))) . "</p>\n";
}

// The page of an order the shop has: `lead` (markup) says what happened, then the order's number
// and its figures.
function shop_confirmation($figures, $number, $lead) {
  shop_page(shop_h(sv_text('ShopThanks')), $lead
      . ($number !== '' ? '<p class="shopNumber">' . shop_h(sv_text('ShopOrderNumber', $number)) . "</p>\n" : '')
      . shop_review($figures) . '<script>try { localStorage.removeItem("shopCart' . shop_cart_id() . '"); } catch (e) {}</script>');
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
  $out = '<p class="shopError">' . shop_h($message) . "</p>\n";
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

// Hands an order the shop has to PayPal: a new PayPal order for its figures and the customer sent
// there; where PayPal cannot be asked, the order's page says so and offers the ways on.
function shop_to_paypal($figures, $number, $unpaid, $record) {
  $approve = $unpaid !== '' ? shop_paypal_order($figures, $number, shop_paypal_return_url(), $unpaid) : null;
  if ($approve === null || !preg_match('#^https?://#', $approve)) {
    shop_unpaid_page(sv_text('ShopPaypalUnreachable'), $unpaid, $record);
    return;
  }
  header('Location: ' . str_replace(array("\r", "\n"), '', $approve), true, 303);
}

// A refusal of the order form that keeps what the customer typed: the form again, with the
// reason above it.
function shop_refuse_order($status, $figures, $cartJson, $values, $message) {
  global $text;
  shop_page($text['checkout'], shop_order_form($figures, $cartJson, $values, shop_h($message)), $status);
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
  if ($action === null || $cartJson === null) {
    shop_page($text['checkout'], '<p class="shopError">' . shop_h(sv_text('Malformed')) . '</p>', 400);
    return;
  }

  if ($action === 'quote') {
    $lines = shop_read_cart($cartJson, $error);
    if ($error !== '') { shop_json(array('error' => shop_plain($error)), 400); return; }
    // The order form asks with the customer's choices, the cart window without: the first country
    // and payment then.
    $choice = function ($name) {
      $value = shop_param($name, 16);
      return $value !== null && preg_match('/^\d{1,4}$/D', $value) ? intval($value) : 0;
    };
    $vatId = shop_param('vatid', 10000);
    $withVatId = $text['vatId'] !== '' && $vatId !== null && trim($vatId) !== '';
    shop_json(shop_summary_json(shop_figures($lines, $choice('country'), $choice('payment'), $withVatId)));
    return;
  }
  if ($action === 'paypalReturn' || $action === 'paypalAgain' || $action === 'otherPayment') {
    // Only an order this checkout made goes to PayPal, and only so often from one address: a
    // made-up return costs PayPal's interface nothing and spends no credentials.
    if (!sv_prepare_saved()) {
      sv_cannot_store_page('utf-8', '', '', function ($body) use ($shop) { return shop_send($shop['mail'], 'The shop cannot store data', $body, ''); });
      return;
    }
    if (!sv_flood_ok('shop' . shop_cart_id(), 'paypalReturn', sv_limit('paypalReturns'), sv_limit('paypalReturnWindow'))) {
      header('Retry-After: ' . sv_limit('paypalReturnWindow'));
      shop_page($text['checkout'], '<p class="shopError">' . shop_h(sv_text('ShopTooManyReturns', sv_when(sv_limit('paypalReturnWindow')))) . '</p>', 429);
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
    $record = shop_unpaid($unpaid);
    $captured = shop_paypal_capture($order);
    if ($captured === false) {
      // The order mails went out when it was placed: the order stays, unpaid, and the customer
      // may pay it again or choose another payment.
      shop_unpaid_page(sv_text('ShopPaypalNotPaid'), $record !== null ? $unpaid : '', $record);
      return;
    }
    shop_paypal_forget($order);
    if ($record !== null) shop_unpaid_forget($unpaid);
    // The order mail said it awaits its payment; this one says it came, under the same number.
    $number = is_string($captured) && $captured !== 'order' ? $captured : '';
    shop_send($shop['mail'], $shop['subject'] . ($number !== '' ? ' ' . $number : '') . ' - paid',
              ($number !== '' ? $number . "\n" : '') . 'Payment: paid (PayPal, ' . $order . ")\n", '');
    $lead = '<p>' . shop_h(sv_text('ShopPaid')) . "</p>\n";
    $figures = $record !== null ? shop_unpaid_figures($record, intval($record['values']['payment'])) : null;
    if ($record !== null) $lead .= shop_copy_lines(!empty($record['copy']) ? (string)$record['values']['mail'] : '', (string)$record['copyWindow']);
    if ($figures === null) {
      shop_page(shop_h(sv_text('ShopThanks')), $lead . ($number !== '' ? '<p class="shopNumber">' . shop_h(sv_text('ShopOrderNumber', $number)) . '</p>' : '')
          . '<script>try { localStorage.removeItem("shopCart' . shop_cart_id() . '"); } catch (e) {}</script>');
      return;
    }
    shop_confirmation($figures, $number, $lead);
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
    if ($action === 'paypalAgain') {
      $figures = shop_unpaid_figures($record, intval($record['values']['payment']));
      if ($figures === null || empty($figures['payment']['paypal'])) {
        shop_page($text['checkout'], '<p class="shopError">' . shop_h(sv_text('ShopUnknownUnpaid')) . '</p>', 404);
        return;
      }
      shop_to_paypal($figures, (string)$record['number'], $unpaid, $record);
      return;
    }
    $choice = shop_param('payment', 16);
    $index = $choice !== null && preg_match('/^\d{1,4}$/D', $choice) ? intval($choice) : -1;
    $figures = isset($payments[$index]) && empty($payments[$index]['paypal']) ? shop_unpaid_figures($record, $index) : null;
    if ($figures === null) {
      shop_unpaid_page(sv_text('ShopChoosePayment'), $unpaid, $record, 400);
      return;
    }
    $values = $record['values'];
    $values['payment'] = (string)$index;
    $number = (string)$record['number'];
    $body = shop_order_text($figures, shop_customer($values, $figures), $number)
        . "\nPayment: " . $figures['payment']['name'] . ", chosen instead of PayPal, whose payment did not come.\n";
    if (!shop_send($shop['mail'], $shop['subject'] . ($number !== '' ? ' ' . $number : '') . ' - payment changed', $body, (string)$values['mail'])) {
      shop_unpaid_page($shop['mailerError'] !== '' ? $shop['mailerError'] : sv_text('ShopMailFailed'), $unpaid, $record, 500);
      return;
    }
    shop_unpaid_forget($unpaid);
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
    sv_cannot_store_page('utf-8', '', '', function ($body) use ($shop) { return shop_send($shop['mail'], 'The shop cannot store data', $body, ''); });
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
      return shop_send($shop['mail'], 'PayPal cannot be used in your shop',
          "A customer's order with PayPal was refused: the site was built without its address, and PayPal needs it to send"
          . " customers back to the shop.\n\nEnter the website's address in the project's settings and publish the site again.\n", '');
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
  // One order per order that passes the limit of its address and the site's limit of orders of
  // all addresses together, asked before its stamp is taken.
  $gate = sv_admit('checkout' . shop_cart_id(), isset($_POST['svStamp']) ? $_POST['svStamp'] : '', 'order');
  if ($gate === 'address') {
    $window = sv_admit_window('order', $gate);
    shop_refuse_order(429, $figures, $cartJson, $values, sv_text('ShopTooManyOrders', sv_window_within($window), sv_retry_after($window)));
    return;
  }
  if ($gate === 'site') {
    $window = sv_admit_window('order', $gate);
    sv_tell_owner_once('orders', function () use ($shop) {
      return shop_send($shop['mail'], 'The shop takes no more orders this hour',
          "A customer's order was refused: the shop took as many orders as the site takes at most ("
          . sv_limit('siteOrders') . " an hour, " . sv_limit('siteOrdersDay') . " a day), and until the hour or day is over"
          . " every customer gets an error page.\n\n"
          . "If your shop gets that many orders, raise 'siteOrders' and 'siteOrdersDay' in support/serverKit/limits.php.\n", '');
    });
    shop_refuse_order(503, $figures, $cartJson, $values, sv_text('ShopNoMoreOrders', sv_window_within($window), sv_retry_after($window)));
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
  $awaiting = $paypal ? "\nPayment: awaiting payment (PayPal)\n" : '';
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
      return shop_send($shop['mail'], 'The shop sends no more copies to customers this hour',
          "An order went without its copy to the customer: the shop sent as many copies as the site sends at most ("
          . sv_limit('siteCustomerCopies') . " an hour, " . sv_limit('siteCustomerCopiesDay') . " a day). The orders still reach"
          . " you, each saying that no copy went.\n\n"
          . "If your shop gets that many orders, raise 'siteCustomerCopies' in support/serverKit/limits.php.\n", '');
    });
  }
  $order = shop_order_text($figures, $customer, $number) . $awaiting
      . ($withCopy ? '' : "\nNo copy went to the customer: the site's limit of customer copies " . ($copyWindow === 'day' ? 'in a day' : 'in an hour') . " was reached.\n");
  $subject = $shop['subject'] . ($number !== '' ? ' ' . $number : '');
  // The customer is told of an order only once the shop has it.
  $toShop = shop_send($shop['mail'], $subject, $order, $values['mail']);
  $sent = $toShop && (!$withCopy || shop_send($values['mail'], $subject, $copy, ''));
  if (!$toShop) {
    // An order the shop never got spends none of the customer's orders nor the site's.
    sv_admit_undo('order');
    if ($withCopy) sv_site_ok('customerCopies', 'siteCustomerCopies', true, -1);
  }
  if (!$sent) {
    shop_refuse_order(500, $figures, $cartJson, $values, $shop['mailerError'] !== '' ? $shop['mailerError'] : sv_text('ShopMailFailed'));
    return;
  }
  if ($paypal) {
    // The shop has the order now: it is kept as unpaid until PayPal's payment comes, so that the
    // customer can pay again or choose another payment without ordering twice.
    $record = array('number' => $number, 'cart' => $cartJson, 'values' => $values, 'copy' => $withCopy, 'copyWindow' => $copyWindow);
    shop_to_paypal($figures, $number, shop_unpaid_keep($record), $record);
    return;
  }
  shop_confirmation($figures, $number, shop_copy_lines($withCopy ? $values['mail'] : '', $copyWindow));
}

if (!defined('SHOP_INCLUDED')) shop_main();
?>