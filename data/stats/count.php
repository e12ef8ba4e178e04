<?php
/* Counts one visit: stats.js sends the address of the page a visitor opened. */
require_once __DIR__ . '/functions.php';

header('Cache-Control: no-store');
if (!isset($_SERVER['REQUEST_METHOD']) || $_SERVER['REQUEST_METHOD'] !== 'POST') {
	header('Allow: POST');
	http_response_code(405);
	exit;
}
$page = isset($_POST['page']) ? $_POST['page'] : '/';
// A failure is answered as one, so that it shows in the browser's log and the server's.
http_response_code(solvantoStatsRecord($page, time()) ? 204 : 500);
