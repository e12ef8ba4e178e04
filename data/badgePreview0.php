<?php
// The badge of a picture cart button in a preview, where the page's script counts the items.
header('Content-Type: application/json; charset=UTF-8');
echo json_encode(array('class' => "<!%PLACEHOLDER#1%!>", 'caption' => "<!%PLACEHOLDER#2%!>", 'caption1' => "<!%PLACEHOLDER#3%!>"));
?>
