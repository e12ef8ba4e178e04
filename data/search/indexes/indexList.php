<?php
// The site search's index files: the names of the text files beside this script, one a line. Only
// names are answered, never contents, and only of plain files of this folder.
header('Content-Type: text/plain; charset=utf-8');
header('Cache-Control: no-cache');
$names = array();
foreach (scandir(__DIR__) as $name) {
  if (preg_match('/^[A-Za-z0-9_-]+\.txt$/D', $name) && is_file(__DIR__ . '/' . $name)) $names[] = $name;
}
sort($names);
echo implode("\n", $names);
